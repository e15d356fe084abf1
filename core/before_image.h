// A before-image (/KEEP=<folder>): a what-if run that keeps, as it goes,
// everything it would change as it is now: a copy of each file it would
// change or delete (a database, the platform's settings file, a template
// it would rename), the name of each it would create, each registry value
// it would set or delete with its type and data, each key and directory
// it would make. /RESTORE=<folder> puts all of it back with the file
// system and the registry alone, no platform call: what a failed
// installation's rollback runs, so that it leaves the server as it found
// it whatever fault failed the configuration.
//
// The folder holds the copies and before.txt, a line each, tab-separated,
// in the order first met (each path or value once: its state before the
// run):
//   file   <path>  <copy's name, or "-" for a file that is not there>
//   dir    <path>  (not there: the restore takes it away when empty)
//   key    <root>  <subkey>  <"there" or "-">
//   value  <root>  <subkey>  <name>  <type, or "-" for none>  <data in hex>
// The folder is made readable and writable by the system and the
// administrators alone: the copies hold the product's data.
#ifndef KRN_CORE_BEFORE_IMAGE_H
#define KRN_CORE_BEFORE_IMAGE_H

#include <windows.h>

#include <string>

// Starts keeping into `folder` (made anew); false with the reason when it
// cannot be made.
bool StartBeforeImage(const std::string& folder, std::string* error);
bool KeepingBeforeImage();
// False once something could not be kept (the reason in the log).
bool BeforeImageWhole();

// What the what-if run's door tells as it would change it. Each is kept
// once, as it is before the run.
void KeepFile(const std::string& path);
void KeepDirectory(const std::string& path);
void KeepKey(const std::string& keyPath, bool there);
void KeepValue(const std::string& keyPath, const std::string& name);

// Puts back what the before-image in `folder` holds, and deletes the
// folder. A folder without before.txt (no image was made) puts back
// nothing. False when something could not be put back (each said in the
// log); the rest is put back all the same.
bool RestoreBeforeImage(const std::string& folder);

#endif
