// The test facilities, read from the environment at StartRuntime: fault
// rules (VORNEL_FAIL), the call trace (VORNEL_TRACE), the build number
// (VORNEL_BUILD) and the settings file's place (VORNEL_SETTINGS).
#include <string.h>

#include "vornel/call.h"
#include "vornel/state.h"

namespace vornel {
namespace {

const char *const kOperations[] = {
    "StartRuntime",  "StopRuntime",       "OpenDatabase",     "CloseDatabase",
    "CreateDatabase", "GetBuildVersion",  "CopyDatabaseAcl",  "CopyNoteClasses",
    "ReadDatabaseInfo", "WriteDatabaseInfo", "GetInfoField",  "SetInfoField",
    "GetDatabaseId", "GetReplicaInfo",    "FindDesignNote",   "DeleteNote",
    "CopyNote",      "OpenNote",          "SetTextItem",      "UpdateNote",
    "CloseNote",     "GetEnvironmentValue", "SetEnvironmentValue",
    "NextNote",      "GetNoteItem",       "GetAclEntry",      "SetAclEntry",
    "GetEnvironmentFile",
    "ReplaceFile",  // the rename that ends every save
};

// False covers both an unset and an empty variable, since the API returns 0 for each; value is
// then left untouched.
bool EnvValue(const char *name, std::string &value) {
  char small[512];
  DWORD n = GetEnvironmentVariableA(name, small, sizeof small);
  if (n == 0) return false;
  // On success the count excludes the terminating NUL; when the buffer is too small it is the size
  // needed, NUL included. A 511-character value still fits here, a 512-character one returns 513.
  if (n < sizeof small) {
    value.assign(small, n);
    return true;
  }
  std::string big(n, '\0');
  DWORD got = GetEnvironmentVariableA(name, &big[0], n);
  // The variable may have changed between the two calls, so a result that no longer fits is
  // refused.
  if (got == 0 || got >= n) return false;
  big.resize(got);
  value = big;
  return true;
}

std::string Trimmed(const std::string &s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool KnownOperation(const std::string &name) {
  for (const char *op : kOperations)
    if (name == op) return true;
  return false;
}

// Operation[@path][#N]
bool ParseRule(const std::string &text, FailRule &rule) {
  std::string rest = text;
  size_t hash = rest.rfind('#');
  if (hash != std::string::npos && hash + 1 < rest.size() &&
      rest.find_first_not_of("0123456789", hash + 1) == std::string::npos) {
    std::string digits = rest.substr(hash + 1);
    // Nine digits keep the number within 32 bits. Zero is refused because Injected reads nth 0 as
    // "fail every matching call".
    if (digits.size() > 9 || digits[0] == '0') return false;
    rule.nth = static_cast<unsigned>(std::stoul(digits));
    rest.resize(hash);
  }
  size_t at = rest.find('@');
  if (at != std::string::npos) {
    rule.path = rest.substr(at + 1);
    if (rule.path.empty()) return false;
    rest.resize(at);
  }
  rule.operation = rest;
  return KnownOperation(rule.operation);
}

bool ParseRules(const std::string &text, std::vector<FailRule> &rules) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string part = Trimmed(text.substr(start, comma - start));
    // Empty parts are skipped, so a doubled or trailing comma does no harm. A comma always ends a
    // rule, so a rule's path cannot contain one.
    if (!part.empty()) {
      FailRule rule;
      if (!ParseRule(part, rule)) return false;
      rules.push_back(rule);
    }
    start = comma + 1;
  }
  return true;
}

bool ParseBuild(const std::string &text, uint16_t &build) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  unsigned long value = std::stoul(text);
  // Five digits can still exceed 16 bits: 65535 passes, 70000 is refused.
  if (value > 0xFFFF) return false;
  build = static_cast<uint16_t>(value);
  return true;
}

HANDLE OpenTrace(const char *path) {
  // Append access without general write access makes each write land at the current end of file,
  // which AppendLine depends on.
  return CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One write a line, so that lines of two writers never mix.
void AppendLine(HANDLE file, const char *line, size_t size) {
  DWORD put = 0;
  WriteFile(file, line, static_cast<DWORD>(size), &put, nullptr);
}

std::string DefaultSettingsPath() {
  HMODULE self = nullptr;
  char path[MAX_PATH] = "";
  // Looks up the module by an address inside it, so a DLL finds its own folder, not the host
  // program's. The reference count is unchanged, so nothing needs releasing.
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&DefaultSettingsPath), &self))
    GetModuleFileNameA(self, path, sizeof path);
  std::string dir = path;
  size_t slash = dir.find_last_of("\\/");
  dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
  return dir + "\\vornel.ini";
}

}  // namespace

VSTATUS ReadTestSettings(Runtime &rt) {
  std::string value;
  std::vector<FailRule> rules;
  uint16_t build = 166;
  if (EnvValue("VORNEL_FAIL", value) && !ParseRules(value, rules)) return VERR_BAD_ARGUMENT;
  if (EnvValue("VORNEL_BUILD", value) && !ParseBuild(value, build)) return VERR_BAD_ARGUMENT;
  std::string settings = DefaultSettingsPath();
  if (EnvValue("VORNEL_SETTINGS", value)) settings = value;
  HANDLE trace = INVALID_HANDLE_VALUE;
  // The trace is opened last: no later step can fail and leave the handle open.
  if (EnvValue("VORNEL_TRACE", value) && !value.empty()) {
    trace = OpenTrace(value.c_str());
    if (trace == INVALID_HANDLE_VALUE) return VERR_IO;
  }
  rt.rules = rules;
  rt.build = build;
  rt.settingsPath = settings;
  rt.trace = trace;
  return 0;
}

bool Injected(const char *operation, const std::string *path) {
  bool fail = false;
  for (FailRule &rule : TheRuntime().rules) {
    if (rule.operation != operation) continue;
    if (!rule.path.empty() && (!path || !SameName(rule.path, *path))) continue;
    // Only calls that match both operation and path are counted, and the loop goes on after a hit
    // so that every matching rule keeps its count. With nth 3, just the third match fails.
    ++rule.seen;
    if (rule.nth == 0 || rule.seen == rule.nth) fail = true;
  }
  return fail;
}

void WriteTraceLine(const char *line, size_t size) noexcept {
  Runtime &rt = TheRuntime();
  if (rt.trace != INVALID_HANDLE_VALUE) {
    AppendLine(rt.trace, line, size);
    return;
  }
  // A longer name could not be opened by CreateFileA anyway.
  char path[MAX_PATH];
  // Without a stored handle, the variable is read again and the file opened for this one line. The
  // fixed buffer avoids allocation, which could throw in a noexcept function.
  const DWORD n = GetEnvironmentVariableA("VORNEL_TRACE", path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  HANDLE file = OpenTrace(path);
  if (file == INVALID_HANDLE_VALUE) return;
  AppendLine(file, line, size);
  CloseHandle(file);
}

}  // namespace vornel
