// The installation status record: the word the setup program reads to learn
// how the configuration ended.
#ifndef KRN_SETTINGS_INSTALL_STATUS_H
#define KRN_SETTINGS_INSTALL_STATUS_H

#include <string>

// The three status words.
inline constexpr char kStatusError[] = "ERROR";
inline constexpr char kStatusSuccess[] = "SUCCESS";
inline constexpr char kStatusCancel[] = "CANCEL";

// Stores `status` as "KRN_Install" in the KRN key below
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session
// Manager\Environment. Failures are shown and otherwise ignored; it always
// returns. In a what-if run the word is listed, not written, and "CANCEL"
// marks the run cancelled instead.
void WriteInstallStatus(std::string status);

// A repair that has mended a configuration, which is whole now, writes
// "SUCCESS" where the word reads otherwise (or is not there): a run that
// failed or was killed part-way left "ERROR" or nothing, and the
// configuration it began is finished. Through the door: a what-if run
// lists it.
void FinishInstallStatus();

#endif
