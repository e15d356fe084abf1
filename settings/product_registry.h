// The product's registry key and the values the configuration writes, one
// row each, spelled here alone: the install, the removal's plan and the
// removal, the what-if (which runs them) and their texts walk the rows.
#ifndef KRN_SETTINGS_PRODUCT_REGISTRY_H
#define KRN_SETTINGS_PRODUCT_REGISTRY_H

#include <cstddef>
#include <iterator>
#include <string>

#include "core/install_params.h"

// HKEY_LOCAL_MACHINE\SOFTWARE\Ostrel\Kestrune\1.2, a key at a time.
inline constexpr char kSoftwareKey[] = "SOFTWARE";
inline constexpr char kVendorKey[] = "Ostrel";
inline constexpr char kProductKey[] = "Kestrune";
inline constexpr char kVersionKey[] = "1.2";
// The package's key beside the version key, where it remembers the values
// an installation used: SOFTWARE\Ostrel\Kestrune\Setup.
inline constexpr char kSetupKey[] = "Setup";
// The default profile's environment, below HKEY_USERS.
inline constexpr char kDefaultEnvironmentSubkey[] = ".DEFAULT\\Environment";

// The version key's values: the core server's state directory and the
// request agent's maximum number of connections.
inline constexpr char kWorkingDirValue[] = "WD";
inline constexpr char kMaxClientsValue[] = "KRRA_IPXSPX_MAX_CLIENTS";

// The default profile's temporary directory, a setting of the system's.
inline constexpr char kTempValue[] = "Temp";

// The values the settings step is given (the dialog's or the options'), of
// which each row takes one.
struct SettingsValues {
  std::string stateDir;
  std::string tempDir;
  int maxConnections = 0;
};

// Where a value is kept: the version key (HKEY_LOCAL_MACHINE\SOFTWARE\Ostrel
// \Kestrune\1.2, made when missing) or the default profile's environment
// (HKEY_USERS\.DEFAULT\Environment, which every installation has: opened,
// never made).
enum class RegistryPlace { VersionKey, DefaultEnvironment };
// A directory (REG_SZ, with a final backslash ensured) or a number
// (REG_DWORD).
enum class RegistryValueType { Directory, Number };
// What the removal does with a value: takes it off (for the components it
// removes), or keeps it, naming it in its question and notice (a setting
// the system has whether the product is there or not).
enum class OnRemoval { Removed, Kept };

struct RegistryValueRow {
  const char* name;
  RegistryValueType type;
  RegistryPlace place;
  // The field the value comes from, by its option, and its member.
  const char* field;
  std::string SettingsValues::*text = nullptr;  // a directory's
  int SettingsValues::*number = nullptr;        // a number's
  unsigned components;
  OnRemoval removal;
  // A directory shorter than this is not written (an empty one, or a bare
  // drive such as C:).
  std::size_t shortestWritten = 1;
  const char* setFailed;
};

// In the order the install writes them; the removal takes them off in it.
inline constexpr RegistryValueRow kRegistryValues[] = {
    {.name = kWorkingDirValue,
     .type = RegistryValueType::Directory,
     .place = RegistryPlace::VersionKey,
     .field = "/STATEDIR",
     .text = &SettingsValues::stateDir,
     .components = kCoreServer,
     .removal = OnRemoval::Removed,
     .setFailed = "Error setting WD  path in the Registry"},
    {.name = kMaxClientsValue,
     .type = RegistryValueType::Number,
     .place = RegistryPlace::VersionKey,
     .field = "/CONNECTIONS",
     .number = &SettingsValues::maxConnections,
     .components = kRequestAgent,
     .removal = OnRemoval::Removed,
     .setFailed = "Error setting the Maximum connections key."},
    {.name = kTempValue,
     .type = RegistryValueType::Directory,
     .place = RegistryPlace::DefaultEnvironment,
     .field = "/TEMPDIR",
     .text = &SettingsValues::tempDir,
     .components = kCoreServer | kRequestAgent,
     .removal = OnRemoval::Kept,
     .shortestWritten = 3,
     .setFailed = "Error setting Temp  path in the Registry"},
};
inline constexpr std::size_t kRegistryValueCount = std::size(kRegistryValues);

// The index of the row of that name (a name of no row: the count).
constexpr std::size_t RegistryRowIndex(const char* name) {
  for (std::size_t i = 0; i < kRegistryValueCount; ++i) {
    const char *a = kRegistryValues[i].name, *b = name;
    while (*a != '\0' && *a == *b) ++a, ++b;
    if (*a == *b) return i;
  }
  return kRegistryValueCount;
}

// The removal deletes values from the version key only: a row it removes
// is kept there, and names the member its type reads.
constexpr bool RegistryRowsFit() {
  for (const RegistryValueRow& row : kRegistryValues) {
    if (row.removal == OnRemoval::Removed && row.place != RegistryPlace::VersionKey) return false;
    if ((row.type == RegistryValueType::Directory) != (row.text != nullptr)) return false;
    if ((row.type == RegistryValueType::Number) != (row.number != nullptr)) return false;
  }
  return true;
}
static_assert(RegistryRowsFit(), "a registry value row does not fit its place or type");
static_assert(RegistryRowIndex(kWorkingDirValue) < kRegistryValueCount &&
              RegistryRowIndex(kTempValue) < kRegistryValueCount);

// SOFTWARE\Ostrel\Kestrune and SOFTWARE\Ostrel\Kestrune\1.2, below
// HKEY_LOCAL_MACHINE.
std::string ProductSubkey();
std::string VersionSubkey();
// SOFTWARE\Ostrel\Kestrune\Setup, below HKEY_LOCAL_MACHINE.
std::string SetupSubkey();

// HKEY_LOCAL_MACHINE\SOFTWARE\Ostrel\Kestrune\1.2, as the texts name it.
std::string VersionKeyPath();

#endif
