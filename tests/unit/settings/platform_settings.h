// Test helpers for the platform: the runtime started with a settings file
// and a trace file of the test's own, and what they hold.
#ifndef KRN_TESTS_SETTINGS_PLATFORM_SETTINGS_H
#define KRN_TESTS_SETTINGS_PLATFORM_SETTINGS_H

#include <string>
#include <vector>

// Points VORNEL_SETTINGS and VORNEL_TRACE at fresh temporary files, sets
// VORNEL_FAIL to `failRules` (none when empty) and starts the runtime;
// the start is not counted among the calls.
void StartPlatform(const std::string& failRules = "");
// Stops the runtime; the files stay until the next start.
void StopPlatform();

// The value of "EXTMGR_ADDINS" in the settings file; empty when it has none.
std::string PlatformAddins();
// The settings file's whole text, and a text to put in its place.
std::string PlatformSettingsText();
void SetPlatformSettingsText(const std::string& text);
// Empties the platform's settings and marks the trace read.
void ClearPlatform();
// The trace lines written since the last clear.
std::vector<std::string> PlatformCalls();

#endif
