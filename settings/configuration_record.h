// The record of what the last successful configuration configured, kept in
// the version key's subkey Configured (SOFTWARE\Ostrel\Kestrune\1.2\Configured
// below HKEY_LOCAL_MACHINE), so that /VERIFY and /REPAIR know the expected
// values without an answer file. One REG_SZ value per entry: the fields by
// their answer-file keys, and the entries named below. Every configuration
// that ends in success writes it whole; the removal deletes it.
#ifndef KRN_SETTINGS_CONFIGURATION_RECORD_H
#define KRN_SETTINGS_CONFIGURATION_RECORD_H

#include <windows.h>

#include <map>
#include <string>
#include <vector>

inline constexpr char kRecordKey[] = "Configured";
// The entries beside the fields' values: the setup program's six fields
// (so that a script can build the argument of a check from the record)...
inline constexpr char kRecordComponents[] = "Components";   // the three flags, as "1|1|0"
inline constexpr char kRecordInstallDir[] = "InstallDir";
inline constexpr char kRecordDataDir[] = "DataDir";
inline constexpr char kRecordAddressBook[] = "AddressBook";
// ... and what the configuration made.
inline constexpr char kRecordAdminDesign[] = "AdminDesign";  // PUBNAMES.VPL, KRNAMES.VDB or ""
// The administration design's elements the copy into PUBNAMES.VPL brought, by commas.
inline constexpr char kRecordAdminElements[] = "AdminElements";
// A digest of each of those elements' items (design/design_compare.h), by
// commas in the same order: what a check compares with once the source is gone.
inline constexpr char kRecordAdminDigests[] = "AdminDigests";
inline constexpr char kRecordViewsIn[] = "ViewsIn";  // the templates given views, by commas
inline constexpr char kRecordVersion[] = "Version";  // the utility's version
inline constexpr char kRecordWhen[] = "When";        // UTC, as 2026-12-31T18:40:00Z

using RecordEntries = std::map<std::string, std::string>;

// HKEY_LOCAL_MACHINE\SOFTWARE\Ostrel\Kestrune\1.2\Configured, as the log names it.
std::string RecordKeyPath();

// Writes `entries` and takes away any other of `names` (the record's every
// entry), through the door: a what-if run lists it.
void WriteConfigurationRecord(const RecordEntries& entries, const std::vector<std::string>& names);

// The record's entries of those names that are there; false when there is
// no record.
bool ReadConfigurationRecord(const std::vector<std::string>& names, RecordEntries* entries);

// A value's type and bytes; false when it is not there or cannot be read.
bool ReadMachineValue(HKEY root, const std::string& subkey, const char* name, DWORD* type,
                      std::string* data);

#endif
