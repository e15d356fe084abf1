// The frame every custom action of krnaction.dll shares: the installer's
// properties read, its log and its refusals, Windows' errors in words,
// paths compared as the utility takes them, the registry read through
// owned keys at the product's own paths (settings/product_registry.h).
#ifndef KRN_INSTALLER_ACTION_FRAME_H
#define KRN_INSTALLER_ACTION_FRAME_H

#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <string>
#include <vector>

#include "core/unique_handle.h"

#define KRN_ACTION extern "C" __declspec(dllexport) UINT __stdcall

// The value a property holds; "" when it is empty or not there.
std::string Property(MSIHANDLE install, const char* name);

// A line of the installer's log: "Kestrune: <text>".
void Log(MSIHANDLE install, const std::string& text);
// A line of the installer's log as it stands (the utility's own lines).
void LogAsIs(MSIHANDLE install, const std::string& text);

// A refusal: in the installer's log, and in a box where the installation
// shows one. ERROR_INSTALL_FAILURE.
UINT Refuse(MSIHANDLE install, const std::string& text);

// "Windows error 5: Access is denied".
std::string WindowsError(DWORD error);

std::wstring Wide(const std::string& text);
std::vector<std::string> Split(const std::string& text, char separator);

bool IsSeparator(char c);
std::string WithoutFinalSeparator(std::string path);
// Two paths the same directory: case and a final separator aside.
bool SamePath(const std::string& a, const std::string& b);
// A directory without a doubled separator (but a share's leading two) and
// without a final one (but a drive's root).
std::string TidyDirectory(const std::string& path);

// A run on an installed product, or an upgrade of an older version.
bool Maintenance(MSIHANDLE install);

// The product's keys below HKEY_LOCAL_MACHINE (the 32-bit view): the
// package's Setup key, the utility's version key and its record.
std::string SetupKeyPath();
std::string VersionKeyPath32();
std::string RecordKeyPath32();

// A key opened (or, `create`, made) in the 32-bit view below
// HKEY_LOCAL_MACHINE, or the default profile's environment below
// HKEY_USERS; empty when it is not there or cannot be opened.
UniquePlainKey OpenMachineKey(const std::string& subkey, REGSAM access, bool create = false);
UniquePlainKey OpenDefaultEnvironment(REGSAM access);

struct RawValue {
  bool present = false;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};
// A value's type and bytes; not present when the key or the value is not there.
RawValue ReadRaw(HKEY key, const char* name);
// The text of a string value, without its terminating NULs.
std::string TextOf(const RawValue& value);

#endif
