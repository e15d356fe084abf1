// One row for each field of the configuration: a value it takes and one it
// refuses, in a mode that has it, and a mode that has it not. The scenarios
// and the package's tests give each row's value every way a value comes in
// (an option, an answer file, the dialog, a package property) and check
// where it ends; the field's own facts (its option, answer-file key,
// property, kind, control, components) come from the field table. A new
// field is one row here.
#ifndef KRN_TESTS_SUPPORT_FIELD_CASES_H
#define KRN_TESTS_SUPPORT_FIELD_CASES_H

struct FieldCase {
  const char* option;    // the field's option, which finds its row in the field table
  const char* mode;      // the three flags of a mode that has the field
  const char* otherMode; // the flags of one that has it not
  // A value it takes, as given (%W: the test's workspace), and as the
  // record of the configuration and the answer file keep it.
  const char* value;
  const char* kept;
  // A value it refuses, and the words of the refusal.
  const char* refused;
  const char* refusal;
};

inline constexpr FieldCase kFieldCases[] = {
    {.option = "STATEDIR",
     .mode = "1|0|0",
     .otherMode = "0|1|0",
     .value = "%W\\Kestrune State",
     .kept = "%W\\Kestrune State",
     .refused = "State",
     .refusal = "the state-database directory must be a full path"},
    {.option = "TEMPDIR",
     .mode = "0|1|0",
     .otherMode = "0|0|1",
     .value = "%W\\Temp Files",
     .kept = "%W\\Temp Files",
     .refused = "Temp",
     .refusal = "the temporary-files directory must be a full path"},
    {.option = "CONNECTIONS",
     .mode = "0|1|0",
     .otherMode = "1|0|0",
     .value = "120",
     .kept = "120",
     .refused = "12O",
     .refusal = "the connection limit must be a whole number"},
    {.option = "ADMIN",
     .mode = "0|0|1",
     .otherMode = "0|1|0",
     .value = "Copy",
     .kept = "copy",
     .refused = "copied",
     .refusal = "it must be copy or separate"},
};

#endif
