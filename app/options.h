// The options of unattended and logged runs, which may follow the setup
// program's six fields: the run's own options here, the configuration's
// fields from their table. No Win32 here: this also builds for the host,
// under the sanitizers.
#ifndef KRN_APP_OPTIONS_H
#define KRN_APP_OPTIONS_H

#include <string>
#include <vector>

#include "configuration/fields.h"

struct InstallOptions {
  bool given = false;  // any option at all
  bool silent = false;
  bool help = false;
  bool remove = false;  // /REMOVE: take the configuration off instead
  bool decommission = false;  // /DECOMMISSION: with /REMOVE, the platform may be gone
  bool whatIf = false;  // /WHATIF: list the changes, make none
  bool record = false;  // /RECORD: the dialog's values to /SAVEINF, nothing configured
  bool verify = false;  // /VERIFY: check every item the configuration makes, change nothing
  bool repair = false;  // /REPAIR: mend what /VERIFY finds missing or different
  // /DSC=GET|TEST|SET|WHATIF: a call of the DSC resource, its instance on
  // standard input (app/dsc_run.h); silent.
  std::string dsc;
  std::string format;   // /FORMAT=JSON: the report as one JSON document; empty: text
  // /KEEP=folder: a what-if run that keeps a before-image of what it would
  // change there; /RESTORE=folder: put such an image back (core/before_image.h).
  std::string keepPath;
  std::string restorePath;
  // /WAIT=seconds: how long the run waits for the lock the other side
  // holds (app/one_configuration.h); empty: the default.
  std::string wait;
  std::string logPath;      // empty: no log
  std::string loadInfPath;  // empty: no answer file
  std::string saveInfPath;
  PresetValues values;  // from the command line
};

// Splits the command line into the setup program's argument and the option
// text. Options begin when the first character after the sixth '|' that is
// no blank is a '/', or a quotation mark before a '/' (an option wholly in
// quotes); the argument then ends at that '|'. Otherwise the whole
// text is the argument, as it always was, and there are no options. A line
// that begins with '/' (after blanks) is options alone: krnconfig /?. A line
// that begins with a quotation mark whose closing mark follows the sixth
// '|' (blanks between them allowed), as argument-list APIs quote an
// argument with a blank, gives the argument inside the marks, and the
// options begin after the closing mark; any other quotation mark is part
// of the argument.
void SplitCommandLine(const std::string& commandLine, std::string* argument,
                      std::string* optionText);

// Parses the option text into `options`. On the first error returns false
// with a message naming the option; `options` still holds every option read
// before and after it that was sound, so that /SILENT and /LOG are known for
// the report. A refused option that asks for silence in any form (a value,
// another case, inside a quotation mark not closed) still makes the run
// silent: the refusal must not wait at a box. /DECOMMISSION without /REMOVE
// is refused, and /RECORD anywhere but beside /SAVEINF in an interactive
// install. /VERIFY and /REPAIR are refused together, beside /REMOVE,
// /RECORD or /SAVEINF, and /VERIFY beside /WHATIF (it changes nothing
// anyway); /FORMAT takes JSON or TEXT, with /VERIFY, /REPAIR or /WHATIF.
// /KEEP (a what-if run with its before-image) goes with a configuration,
// /REPAIR or /REMOVE, not beside /WHATIF, /VERIFY, /RECORD or /SAVEINF;
// /RESTORE beside /SILENT and /LOG alone. /DSC takes GET, TEST, SET or
// WHATIF, beside /SILENT and /LOG alone, and makes the run silent. /WAIT
// takes a whole number of seconds from 0 to 3600.
bool ParseOptions(const std::string& optionText, InstallOptions* options, std::string* error);

// /WAIT's seconds; -1 when it is not given.
int WaitSeconds(const InstallOptions& options);

// The first option of `options` that configures (a field's value, an answer
// file to read or to write), which a removal cannot take: "/STATEDIR";
// "" when there is none.
std::string ConfiguringOption(const InstallOptions& options);

// The usage text of /? and /HELP.
std::string UsageText();

#endif
