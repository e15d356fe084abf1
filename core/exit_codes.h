// The utility's exit codes, one row each, with what each means for each
// kind of run. The usage text (/?) and the administrator's manual's table
// (docs/manual.md, which a test holds against this one) say them from here.
// No Win32 here: this also builds for the host.
#ifndef KRN_CORE_EXIT_CODES_H
#define KRN_CORE_EXIT_CODES_H

struct ExitCodeRow {
  int code;
  const char* configuration;  // a configuration, a repair or a removal
  const char* whatIf;         // /WHATIF, /REPAIR /WHATIF
  const char* check;          // /VERIFY
  const char* dsc;            // /DSC
};

inline constexpr ExitCodeRow kExitCodes[] = {
    {0, "done (status word SUCCESS); also a cancel the administrator confirmed (CANCEL), and /?",
     "the run would go ahead: its list is what it would change",
     "every item intact (also flags 0|0|0: nothing to check)",
     "get, test (in the desired state or not) and the what-if answered; set done, every item "
     "intact"},
    {1, "refused or failed, before or during its changes: the reason on standard error, in the "
        "log (or the trace) and in a box without /SILENT",
     "the real run would be refused or would fail, with the same message",
     "the check cannot be made: the reason on standard error and in the JSON document",
     "the instance refused, the check not made, or a change set may not make: the reason on "
     "standard error"},
    {2, "-", "the administrator cancelled: nothing written", "an interactive check cancelled",
     "-"},
    {3, "a repair that could not mend every item (each says why)",
     "a repair's: something it would mend", "something missing or different",
     "set left items missing or different (each on standard error)"},
};

#endif
