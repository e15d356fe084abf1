// The rights of the folders the system's runs trust.
#include "core/folder_rights.h"

#include <aclapi.h>
#include <sddl.h>

// Whether the account may decide what a folder the system uses holds: the
// system, the administrators, TrustedInstaller, or the account this runs
// as when it is an administrator's.
bool TrustedAccount(PSID sid) {
  if (IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid))
    return true;
  PSID installer = nullptr;
  if (ConvertStringSidToSidA("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                             &installer)) {
    const bool same = EqualSid(sid, installer) != FALSE;
    LocalFree(installer);
    if (same) return true;
  }
  BYTE admins[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof admins;
  BOOL admin = FALSE;
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size) ||
      !CheckTokenMembership(nullptr, admins, &admin) || !admin)
    return false;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  BYTE buffer[256];
  DWORD length = 0;
  const bool same = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length) &&
                    EqualSid(sid, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
  CloseHandle(token);
  return same;
}

// What is wrong with `dir` as a folder the system's run writes into (its
// temporary or state directory), or with the folder above it that is
// there when it is not yet; "" when nothing. Its owner must be trusted
// (above), and no other account may delete it or what it holds, or change
// its rights or owner: creating files and folders in it is allowed, as in
// the Windows folder's Temp. Rights a folder only hands down (inherit-only
// entries) are not its own.
std::string FolderFault(std::string dir, bool creating) {
  while (!dir.empty()) {
    const DWORD attributes = GetFileAttributesA(dir.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) break;
    const std::size_t slash = dir.find_last_of("\\/");
    if (slash == std::string::npos || slash < 2) return "";  // nothing of it is there: the run makes it
    dir.erase(slash);
  }
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoA(dir.c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return "the rights of " + dir + " cannot be read";
  std::string fault;
  const auto name = [](PSID sid) {
    char* text = nullptr;
    std::string shown = ConvertSidToStringSidA(sid, &text) ? text : "an account";
    if (text) LocalFree(text);
    return shown;
  };
  if (!TrustedAccount(owner)) {
    fault = dir + " is owned by " + name(owner) + ", not by the system or the administrators";
  } else if (dacl == nullptr) {
    fault = dir + " has no access control list: every account may change it";
  } else {
    const DWORD changing = DELETE | WRITE_DAC | WRITE_OWNER | FILE_DELETE_CHILD | GENERIC_ALL |
                           GENERIC_WRITE |
                           (creating ? 0 : FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_EA |
                                               FILE_WRITE_ATTRIBUTES);
    for (DWORD i = 0; fault.empty() && i < dacl->AceCount; ++i) {
      ACE_HEADER* ace = nullptr;
      if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)) ||
          ace->AceType != ACCESS_ALLOWED_ACE_TYPE || (ace->AceFlags & INHERIT_ONLY_ACE))
        continue;
      auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
      PSID sid = &allowed->SidStart;
      if ((allowed->Mask & changing) && !TrustedAccount(sid))
        fault = name(sid) + " may delete " + dir + ", or change its rights";
    }
  }
  LocalFree(descriptor);
  return fault;
}

