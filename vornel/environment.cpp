// The platform's environment settings: NAME=value lines in the settings
// file (VORNEL_SETTINGS, or vornel.ini beside nvornel.dll), read by name and
// replaced whole.
#include <string.h>

#include "vornel/call.h"
#include "vornel/state.h"

using namespace vornel;

namespace {

// A setting is one line, split at its first '='. A line break in either part, or a '=' in the
// name, would therefore be read back as something else. A value may be empty and may contain '='.
bool ValidSettingText(const char *text, bool isName) {
  if (!text || (isName && !*text)) return false;
  for (const char *p = text; *p; ++p)
    if (*p == '\r' || *p == '\n' || (isName && *p == '=')) return false;
  return true;
}

// The line's name: what comes before its first '='.
bool LineNames(const std::string &line, const char *name) {
  // A line without '=' names nothing, so lookups pass over it and SetEnvironmentValue carries it
  // along unchanged.
  size_t equals = line.find('=');
  return equals != std::string::npos && SameName(std::string_view(line).substr(0, equals), name);
}

// Splits the settings text into its lines' contents, without their ends.
template <typename Visit>
void ForEachLine(const std::string &text, Visit visit) {
  // Content and line end are visited apart, so that joining them again gives the text byte for
  // byte. The text "a=1\r\nb=2" gives "a=1" with "\r\n", then "b=2" with an empty end; an empty
  // text gives no visit.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    // The test end > start keeps an empty line from looking at the byte before it, which belongs
    // to the previous line or, at the start of the text, does not exist.
    size_t contentEnd = end == std::string::npos ? next : (end > start && text[end - 1] == '\r') ? end - 1 : end;
    visit(text.substr(start, contentEnd - start), text.substr(contentEnd, next - contentEnd));
    start = next;
  }
}

}  // namespace

// Reads the settings file anew at each call, so what another process has written is seen without a
// restart.
extern "C" VSTATUS GetEnvironmentValue(const char *name, char *value, uint32_t size,
                                       uint32_t *length) {
  Call call("GetEnvironmentValue");
  return call.Run([&]() -> VSTATUS {
    call.Text(name).Number(size);
    if (call.Refused()) return call.Refusal();
    if (!ValidSettingText(name, true) || !value || size == 0 || !length)
      return VERR_BAD_ARGUMENT;
    const std::string &path = TheRuntime().settingsPath;
    VSTATUS status = CheckPath(path.c_str());
    if (status) return status;

    FileBuffer file;
    FileResult read = ReadWholeFile(path.c_str(), file);
    // A missing file counts as an empty one: the name is then not found, which is not an I/O
    // error.
    if (read != FileResult::kOk && read != FileResult::kMissing) return VERR_IO;
    std::string text(reinterpret_cast<const char *>(file.data.get()), file.size);
    // The first line of the name counts, as SetEnvironmentValue replaces it.
    bool found = false;
    std::string setting;
    ForEachLine(text, [&](const std::string &content, const std::string &) {
      if (found || !LineNames(content, name)) return;
      found = true;
      // Only the first '=' divides the line: "A=b=c" gives the value "b=c".
      setting = content.substr(content.find('=') + 1);
    });
    // From here on both outputs are set whatever the result. VERR_NOT_FOUND leaves an empty value
    // and length 0; VERR_TOO_SMALL leaves an empty value and the length without the terminator, so
    // the caller can retry with length + 1 bytes.
    value[0] = '\0';
    *length = 0;
    if (!found) return VERR_NOT_FOUND;
    *length = static_cast<uint32_t>(setting.size());
    if (setting.size() >= size) return VERR_TOO_SMALL;
    memcpy(value, setting.c_str(), setting.size() + 1);
    return 0;
  });
}

// Builds the complete new text in memory and then replaces the file in one step. An empty value is
// stored as "NAME=" and does not remove the setting.
extern "C" VSTATUS SetEnvironmentValue(const char *name, const char *value) {
  Call call("SetEnvironmentValue");
  return call.Run([&]() -> VSTATUS {
    call.Text(name).Text(value);
    if (call.Refused()) return call.Refusal();
    if (!ValidSettingText(name, true) || !ValidSettingText(value, false))
      return VERR_BAD_ARGUMENT;
    const std::string &path = TheRuntime().settingsPath;
    VSTATUS status = CheckPath(path.c_str());
    if (status) return status;

    FileBuffer old;
    FileResult read = ReadWholeFile(path.c_str(), old);
    if (read != FileResult::kOk && read != FileResult::kMissing) return VERR_IO;
    std::string text(reinterpret_cast<const char *>(old.data.get()), old.size);
    // Lines keep their own ends; a new line takes the file's (CR LF when new).
    std::string ending = "\r\n";
    size_t firstEnd = text.find('\n');
    // The first line end decides for the whole file. The test for position 0 comes first because
    // there is no byte before it to look at.
    if (firstEnd != std::string::npos && (firstEnd == 0 || text[firstEnd - 1] != '\r')) ending = "\n";
    std::string setting = std::string(name) + "=" + value;
    std::string result;
    bool placed = false;
    ForEachLine(text, [&](std::string content, std::string lineEnd) {
      if (LineNames(content, name)) {
        if (placed) return;  // a later duplicate would only mislead a reader
        content = setting;
        // Only the last line can lack an end; it gets one when it is replaced, but stays as it is
        // when it is merely copied.
        if (lineEnd.empty()) lineEnd = ending;
        placed = true;
      }
      result += content + lineEnd;
    });
    if (!placed) {
      // An unfinished last line is ended first, or the new setting would run into it: "A=1" with B
      // set to 2 becomes "A=1\r\nB=2\r\n".
      if (!result.empty() && result.back() != '\n') result += ending;
      result += setting + ending;
    }
    AtomicFile out;
    // The first step that fails ends the chain, and the destructor of out then deletes the
    // temporary file.
    if (!out.Begin(path.c_str()) || !out.Write(result.data(), result.size()) || !out.Finish())
      return VERR_IO;
    // This failure falls between the finished temporary file and the rename, so the settings file
    // still has its old text; Leave keeps the destructor from deleting the temporary one.
    if (Injected("ReplaceFile", &path)) {
      out.Leave();
      return VERR_INJECTED;
    }
    return out.Replace() ? 0 : VERR_IO;
  });
}

// Only gives the path in use and does not look for the file, so success does not mean that the
// file exists.
extern "C" VSTATUS GetEnvironmentFile(char *path, uint32_t size) {
  Call call("GetEnvironmentFile");
  return call.Run([&]() -> VSTATUS {
    call.Number(size);
    if (call.Refused()) return call.Refusal();
    if (!path || size == 0) return VERR_BAD_ARGUMENT;
    const std::string &settings = TheRuntime().settingsPath;
    if (settings.size() >= size) return VERR_TOO_SMALL;
    memcpy(path, settings.c_str(), settings.size() + 1);
    return 0;
  });
}
