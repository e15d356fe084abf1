// The options after the setup program's six fields: where they begin, each
// option's effect, quoting and case, the refused forms, the options a mode
// cannot use, and the answer file's entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/options.h"
#include "configuration/fields.h"

namespace {

// Follows option text from the raw command line to the values an installation uses.
// SplitCommandLine() separates the six fields from the options, ParseOptions() turns the options
// into values, and UnusableOption() compares these with the mode's flags. Answer-file entries
// reach the same PresetValues through ReadAnswerEntries() and leave through AnswerEntries();
// Merged() joins both sources. Most tests are tables whose rows start from fresh result objects,
// so no value carries over from one row to the next.
struct SplitRow {
  const char* line;
  const char* argument;
  const char* options;
};

TEST(SplitCommandLine, OptionsBeginAtASlashAfterTheSixthBar) {
  const SplitRow rows[] = {
      {"1|1|1|D:\\K|C:\\Data|book.vdb|", "1|1|1|D:\\K|C:\\Data|book.vdb|", ""},
      {"1|1|1|a|b|c| /SILENT", "1|1|1|a|b|c|", "/SILENT"},
      {"1|1|1|a|b|c|/SILENT /LOG=x", "1|1|1|a|b|c|", "/SILENT /LOG=x"},
      {"1|1|1|a|b|c|\t  /silent  ", "1|1|1|a|b|c|", "/silent  "},
      // Text that is no option stays what it always was: part of the
      // argument, ignored after the sixth '|'.
      {"1|1|1|a|b|c|seventh|field", "1|1|1|a|b|c|seventh|field", ""},
      {"1|1|1|a|b|c|seventh /SILENT", "1|1|1|a|b|c|seventh /SILENT", ""},
      // A '/' inside a field is a path character, not an option.
      {"1|1|1|D:/K /SILENT|b|c|", "1|1|1|D:/K /SILENT|b|c|", ""},
      {"1|1|1|a|b", "1|1|1|a|b", ""},
      // Options alone, as an administrator asks for the usage.
      {"/?", "", "/?"},
      {"  /HELP", "", "/HELP"},
      // A line read from a CRLF file: its line end is blank.
      {"1|1|1|a|b|c|\r\n/SILENT\r\n", "1|1|1|a|b|c|", "/SILENT\r\n"},
      // An option wholly in quotes, as argument-list APIs quote one with blanks.
      {"1|1|1|a|b|c| \"/LOG=C:\\x y.log\" /SILENT", "1|1|1|a|b|c|",
       "\"/LOG=C:\\x y.log\" /SILENT"},
      {"\"/?\"", "", "\"/?\""},
      {"1|1|1|a|b|c|\"seventh\"", "1|1|1|a|b|c|\"seventh\"", ""},
      {"", "", ""},
      // The argument in quotes, as argument-list APIs quote it when a
      // directory holds a blank: the fields inside, the options after it.
      {"\"1|1|1|C:\\K|C:\\Vornel Data|book.vdb|\" /SILENT /LOG=C:\\krn.log",
       "1|1|1|C:\\K|C:\\Vornel Data|book.vdb|", "/SILENT /LOG=C:\\krn.log"},
      {"\"1|1|1|a|b c|d|\"", "1|1|1|a|b c|d|", ""},
      {"\"1|1|1|a|b|c|  \"\t/SILENT", "1|1|1|a|b|c|", "/SILENT"},
      {"\"1|1|1|a|b|c|\"/SILENT", "1|1|1|a|b|c|", "/SILENT"},
      {"\"1|1|1|a|b|c|\" \"/LOG=C:\\x y.log\"", "1|1|1|a|b|c|", "\"/LOG=C:\\x y.log\""},
      // Text after the closing quote that is no option is ignored, as text
      // after the sixth '|' always was.
      {"\"1|1|1|a|b|c|\" seventh /SILENT", "1|1|1|a|b|c|", ""},
      // No closing quote, or a quote anywhere else: the argument as it
      // always was read, its first field "\"1".
      {"\"1|1|1|a|b c|d| /SILENT", "\"1|1|1|a|b c|d|", "/SILENT"},
      {"\"1|1|1|a|b c|d|", "\"1|1|1|a|b c|d|", ""},
      {"\"1|1|1|a|b|c|seventh|\" /SILENT", "\"1|1|1|a|b|c|seventh|\" /SILENT", ""},
      {"\"1|1|1|\"a\"|b|c|\" /SILENT", "\"1|1|1|\"a\"|b|c|\" /SILENT", ""},
      {"\"1|1|1|a|b|c| x\" /SILENT", "\"1|1|1|a|b|c| x\" /SILENT", ""},
      {" \"1|1|1|a|b|c|\" /SILENT", " \"1|1|1|a|b|c|\" /SILENT", ""},
      {"1|1|1|a|b|c|\" /SILENT", "1|1|1|a|b|c|\" /SILENT", ""},
  };
  for (const SplitRow& row : rows) {
    SCOPED_TRACE(std::string("line: [") + row.line + "]");
    std::string argument = "unset", options = "unset";
    SplitCommandLine(row.line, &argument, &options);
    EXPECT_EQ(argument, row.argument);
    EXPECT_EQ(options, row.options);
  }
}

TEST(SplitCommandLine, TheLengthLimitCountsTheSixFieldsOnly) {
  const std::string fields = "1|1|1|D:\\K|" + std::string(199 - 21, 'x') + "|book.vdb|";
  ASSERT_EQ(fields.size(), 199u);
  const std::string line = fields + " /LOG=\"C:\\" + std::string(300, 'l') + "\\krn.log\"";
  std::string argument, options;
  SplitCommandLine(line, &argument, &options);
  InstallParameters params;
  EXPECT_TRUE(ParseInstallArguments(argument, params));
  InstallOptions parsed;
  std::string error;
  EXPECT_TRUE(ParseOptions(options, &parsed, &error)) << error;
  EXPECT_EQ(parsed.logPath.size(), 3u + 300 + 8);
  // Without options the whole text is the argument, as before.
  SplitCommandLine(fields + "x", &argument, &options);
  EXPECT_FALSE(ParseInstallArguments(argument, params));
  // In quotes: the fields inside them count, the two quotes do not.
  SplitCommandLine("\"" + fields + "\" /SILENT", &argument, &options);
  EXPECT_EQ(argument, fields);
  EXPECT_TRUE(ParseInstallArguments(argument, params));
  SplitCommandLine("\"x" + fields + "\"", &argument, &options);
  EXPECT_EQ(argument, "x" + fields);
  EXPECT_FALSE(ParseInstallArguments(argument, params));
}

// Stands for a limit that was not given. No row may use it as a real limit, because the two could
// not be told apart.
constexpr int kNoNumber = -999;

// A row names only what differs from an option line that sets nothing.
struct OptionRow {
  const char* text;
  bool accepted;
  // Left empty in accepted rows, where the test demands an empty message instead. A refused row
  // has to set it, since an empty part is found in any text.
  const char* error = "";  // a part of the message that names the option
  // Also compared in refused rows: options that were understood keep their effect when another one
  // is refused.
  bool silent = false;
  bool help = false;
  const char* log = "";
  const char* loadInf = "";
  const char* saveInf = "";
  // The null pointer and the empty string differ here: /STATEDIR="" gives a value that is empty,
  // while an absent option gives no value.
  const char* stateDir = nullptr;  // nullptr: not given
  const char* tempDir = nullptr;
  int connections = kNoNumber;  // not given
  // 0 is copy and 1 is separate, so the mark for an absent choice has to be another number.
  int admin = -1;               // not given
};

// Designated initializers must follow the order of the members, so a new member of OptionRow fixes
// its place in the rows too. The lowest limit is written as -2147483647 - 1 because the literal
// 2147483648 does not fit a 32-bit int. Rows with an open quotation mark still expect silence when
// /SILENT stands behind it; in a properly closed value the same word is plain text.
const OptionRow kOptionRows[] = {
    {.text = "", .accepted = true},
    {.text = "/SILENT", .accepted = true, .silent = true},
    {.text = "/silent", .accepted = true, .silent = true},
    {.text = "/Silent /Log=C:\\krn.log", .accepted = true, .silent = true, .log = "C:\\krn.log"},
    {.text = "/LOG=\"C:\\Install Logs\\krn.log\"",
     .accepted = true,
     .log = "C:\\Install Logs\\krn.log"},
    {.text = "/STATEDIR=\"D:\\Kestrune State\" /TEMPDIR=E:\\T",
     .accepted = true,
     .stateDir = "D:\\Kestrune State",
     .tempDir = "E:\\T"},
    // An empty directory is a value the dialog takes too.
    {.text = "/STATEDIR=\"\"", .accepted = true, .stateDir = ""},
    {.text = "/CONNECTIONS=120", .accepted = true, .connections = 120},
    {.text = "/CONNECTIONS=-5", .accepted = true, .connections = -5},
    {.text = "/CONNECTIONS=\" 7 \"", .accepted = true, .connections = 7},
    {.text = "/ADMIN=copy", .accepted = true, .admin = 0},
    {.text = "/admin=SEPARATE", .accepted = true, .admin = 1},
    {.text = "/LOADINF=a.ini /SAVEINF=\"b c.ini\"",
     .accepted = true,
     .loadInf = "a.ini",
     .saveInf = "b c.ini"},
    {.text = "/?", .accepted = true, .help = true},
    {.text = "/help /SILENT", .accepted = true, .silent = true, .help = true},
    // Refused: the message names the option as written.
    {.text = "/QUIET", .accepted = false, .error = "/QUIET: Install does not know it"},
    {.text = "/SILENT /silent",
     .accepted = false,
     .error = "/silent: it is given more than once",
     .silent = true},
    {.text = "/LOG", .accepted = false, .error = "/LOG: it needs the log file"},
    {.text = "/LOG=", .accepted = false, .error = "/LOG=: it needs the log file"},
    // Nothing after '=', as an unset variable in a script leaves it.
    {.text = "/TEMPDIR= /SILENT",
     .accepted = false,
     .error = "/TEMPDIR=: it needs the temporary-files directory",
     .silent = true},
    {.text = "/CONNECTIONS=",
     .accepted = false,
     .error = "/CONNECTIONS=: it needs the maximum number of connections"},
    {.text = "/LOG=\"\"", .accepted = false, .error = "/LOG=\"\": it needs the log file"},
    // A refused option that asks for silence in any form still makes the run
    // silent, so that its refusal never waits at a box.
    {.text = "/SILENT=yes",
     .accepted = false,
     .error = "/SILENT=yes: it takes no value",
     .silent = true},
    {.text = "/silent=1 /LOG=x.log",
     .accepted = false,
     .error = "/silent=1: it takes no value",
     .silent = true,
     .log = "x.log"},
    {.text = "/HELP=1", .accepted = false, .error = "/HELP=1: it takes no value"},
    {.text = "/LOG=\"C:\\Logs\\krn.log /SILENT",
     .accepted = false,
     .error = "its quotation mark is not closed",
     .silent = true},
    {.text = "\"/SILENT",
     .accepted = false,
     .error = "its quotation mark is not closed",
     .silent = true},
    {.text = "\"/SILENT /LOG=x.log\"",
     .accepted = false,
     .error = "Install does not know it",
     .silent = true},
    {.text = "/SILENT\" /LOG=x.log",
     .accepted = false,
     .error = "/SILENT\": Install does not know it",
     .silent = true,
     .log = "x.log"},
    {.text = "/SILENTLY", .accepted = false, .error = "/SILENTLY: Install does not know it"},
    // Inside a closed quotation mark it is a value like any other.
    {.text = "/LOG=\"C:\\a /SILENT b\"", .accepted = true, .log = "C:\\a /SILENT b"},
    // CR and LF are blanks; a refusal shows none of them.
    {.text = "/SILENT\r\n", .accepted = true, .silent = true},
    {.text = "/LOG=C:\\k.log\r\n/SILENT\r\n", .accepted = true, .silent = true, .log = "C:\\k.log"},
    {.text = "/ADMIN=\"co\r\npy\"",
     .accepted = false,
     .error = "/ADMIN=\"copy\": it must be copy or separate"},
    // Wholly in quotes: read as the option inside them.
    {.text = "\"/LOG=C:\\Install Logs\\krn.log\"",
     .accepted = true,
     .log = "C:\\Install Logs\\krn.log"},
    {.text = "\"/SILENT\" \"/STATEDIR=D:\\K S\"",
     .accepted = true,
     .silent = true,
     .stateDir = "D:\\K S"},
    {.text = "\"/TEMPDIR=\"", .accepted = false, .error = "it needs the temporary-files directory"},
    {.text = "\"/LOG=a\"b\"\"",
     .accepted = false,
     .error = "text follows its closing quotation mark"},
    {.text = "\"C:\\x.log\"", .accepted = false, .error = "\"C:\\x.log\": it is no option"},
    {.text = "\"/\"", .accepted = false, .error = "it has no name"},
    {.text = "/CONNECTIONS=abc",
     .accepted = false,
     .error = "/CONNECTIONS=abc: the connection limit must be a whole number"},
    // A whole number outside the range says so.
    {.text = "/CONNECTIONS=2147483648",
     .accepted = false,
     .error = "/CONNECTIONS=2147483648: the maximum number of connections is out of range (a whole "
              "number "
              "from -2147483648 to 2147483647)"},
    {.text = "/CONNECTIONS=\" -99999999999 \"", .accepted = false, .error = "is out of range"},
    {.text = "/CONNECTIONS=-2147483648", .accepted = true, .connections = -2147483647 - 1},
    {.text = "/CONNECTIONS=+",
     .accepted = false,
     .error = "the connection limit must be a whole number"},
    {.text = "/CONNECTIONS=99999999999x",
     .accepted = false,
     .error = "the connection limit must be a whole number"},
    {.text = "/ADMIN=both", .accepted = false, .error = "/ADMIN=both: it must be copy or separate"},
    {.text = "/LOG=\"C:\\open", .accepted = false, .error = "its quotation mark is not closed"},
    {.text = "/LOG=\"a\"b", .accepted = false, .error = "text follows its closing quotation mark"},
    {.text = "/LOG=a\"b\"", .accepted = false, .error = "a quotation mark stands inside its value"},
    {.text = "/", .accepted = false, .error = "/: it has no name"},
    {.text = "/SILENT extra", .accepted = false, .error = "extra: it is no option", .silent = true},
    // The sound options around a refused one are still read, so that the
    // refusal goes to the log of a silent run.
    {.text = "/SILENT /BAD /LOG=x.log",
     .accepted = false,
     .error = "/BAD",
     .silent = true,
     .log = "x.log"},
};

TEST(ParseOptions, EachOptionItsEffectAndEveryRefusedForm) {
  for (const OptionRow& row : kOptionRows) {
    SCOPED_TRACE(std::string("options: [") + row.text + "]");
    InstallOptions options;
    std::string error;
    EXPECT_EQ(ParseOptions(row.text, &options, &error), row.accepted);
    // An accepted line must leave the message empty, so a caller can go by either the result or
    // the message.
    if (row.accepted) EXPECT_EQ(error, "");
    else EXPECT_NE(error.find(row.error), std::string::npos) << error;
    // Holds for refused rows as well: /ADMIN="co\r\npy" is quoted in its message as "copy", which
    // keeps the report on one line.
    EXPECT_EQ(error.find_first_of("\r\n"), std::string::npos) << error;
    // Tells whether there was any option text, not whether it was accepted: a lone slash counts as
    // given, too.
    EXPECT_EQ(options.given, row.text[0] != '\0');
    EXPECT_EQ(options.silent, row.silent);
    EXPECT_EQ(options.help, row.help);
    EXPECT_EQ(options.logPath, row.log);
    EXPECT_EQ(options.loadInfPath, row.loadInf);
    EXPECT_EQ(options.saveInfPath, row.saveInf);
    EXPECT_EQ(options.values.stateDir.has_value(), row.stateDir != nullptr);
    if (row.stateDir) EXPECT_EQ(*options.values.stateDir, row.stateDir);
    EXPECT_EQ(options.values.tempDir.has_value(), row.tempDir != nullptr);
    if (row.tempDir) EXPECT_EQ(*options.values.tempDir, row.tempDir);
    // One comparison covers both cases: an absent limit becomes kNoNumber, which is also the
    // default of the row.
    EXPECT_EQ(options.values.maxConnections.value_or(kNoNumber), row.connections);
    EXPECT_EQ(options.values.adminChoice.value_or(-1), row.admin);
  }
}

TEST(ParseOptions, ADirectoryMustBeAFullPath) {
  struct Row {
    const char* directory;
    bool accepted;
  };
  const Row rows[] = {
      {"C:\\", true},          {"c:\\Kestrune\\State", true}, {"D:/State", true},
      {"\\\\srv\\share", true}, {"\\\\srv\\share\\dir\\", true},
      {"", true},  // no directory, as an empty dialog box
      {"state", false},        {".\\state", false},         {"..\\state", false},
      {"C:", false},           {"C:state", false},            {"\\state", false},
      {"/state", false},       {"\\\\srv", false},            {"\\\\srv\\", false},
      {"\\\\\\share", false},  {"1:\\state", false},            {" C:\\state", false},
  };
  for (const Row& row : rows) {
    for (const Field& field : AllFields()) {
      if (field.kind != FieldKind::Directory) continue;
      const std::string text = "/" + std::string(field.option) + "=\"" + row.directory + "\"";
      SCOPED_TRACE(text);
      InstallOptions options;
      std::string error;
      EXPECT_EQ(ParseOptions(text, &options, &error), row.accepted) << error;
      if (!row.accepted) {
        EXPECT_EQ(error.rfind("Install cannot use the option " + text + ": the ", 0), 0u) << error;
        EXPECT_NE(error.find("directory must be a full path"), std::string::npos) << error;
      }
    }
  }
}

TEST(ParseOptions, DirectoriesWindowsCannotTakeAreRefused) {
  // The root takes 3 characters, so the path is exactly kMaxDirectoryEntry long; the refused one
  // below has a single letter more.
  const std::string fits = "C:\\" + std::string(kMaxDirectoryEntry - 3, 'd');
  InstallOptions options;
  std::string error;
  EXPECT_TRUE(ParseOptions("/TEMPDIR=" + fits, &options, &error)) << error;
  InstallOptions tooLong;
  EXPECT_FALSE(ParseOptions("/STATEDIR=" + fits + "d", &tooLong, &error));
  EXPECT_NE(error.find("longer than Windows allows"), std::string::npos) << error;
  // A refused directory is not stored, so the caller finds no value rather than a shortened or
  // unusable one.
  EXPECT_FALSE(tooLong.values.stateDir.has_value());
}

// Sets the three flags a mode consists of, as text, because the comparison is with exactly "1". In
// the tables the core flag goes with StateDir, the agent flag with TempDir and MaxConnections, and
// the admin flag with AdminChoice.
InstallParameters Flags(const char* core, const char* agent, const char* admin) {
  InstallParameters params;
  params.coreServerFlag = core;
  params.requestAgentFlag = agent;
  params.adminTemplatesFlag = admin;
  return params;
}

TEST(UnusableOption, AValueTheModesDialogDoesNotAskFor) {
  struct Row {
    const char* options;
    InstallParameters params;
    const char* unusable;  // the start of the report; "" when every option is usable
  };
  // A single value without its flag is enough for a report. /SILENT and /LOG are no preset values,
  // so they pass even when all flags are "0".
  const Row rows[] = {
      {"/STATEDIR=C:\\a /TEMPDIR=C:\\b /CONNECTIONS=1 /ADMIN=copy", Flags("1", "1", "1"), ""},
      {"/TEMPDIR=C:\\b /CONNECTIONS=1", Flags("0", "1", "0"), ""},
      {"/STATEDIR=C:\\a", Flags("0", "1", "0"), "/STATEDIR"},
      {"/CONNECTIONS=1", Flags("1", "0", "1"), "/CONNECTIONS"},
      {"/ADMIN=separate", Flags("1", "1", "0"), "/ADMIN"},
      {"/TEMPDIR=C:\\b", Flags("0", "0", "1"), "/TEMPDIR"},
      {"/ADMIN=copy", Flags("0", "0", "1"), ""},
      // A flag that is not exactly "1" installs nothing.
      {"/CONNECTIONS=1", Flags("1", "1 ", "1"), "/CONNECTIONS"},
      {"/SILENT /LOG=x", Flags("0", "0", "0"), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options);
    InstallOptions options;
    std::string error;
    // The options themselves must be sound, or the check below would look at values that were
    // never set.
    ASSERT_TRUE(ParseOptions(row.options, &options, &error)) << error;
    const std::string unusable = UnusableOption(options.values, row.params);
    EXPECT_EQ(unusable.substr(0, std::string(row.unusable).size()), row.unusable);
    // Needed beside the prefix check, which passes for any report when the expected start is
    // empty.
    EXPECT_EQ(unusable.empty(), row.unusable[0] == '\0') << unusable;
  }
}

TEST(ReadAnswerEntries, ValuesUnusedKeysAndRefusals) {
  AnswerFile answers;
  std::string error;
  // Keys match in any case, and blanks around key and value are dropped. Quotation marks protect
  // the blank at the end of the second directory. The comment and the empty entry count neither as
  // unknown nor as unused keys.
  ASSERT_TRUE(ReadAnswerEntries({"StateDir=D:\\State", " tempdir = \"E:\\Temp dir \" ",
                                 "MAXCONNECTIONS=12", "AdminChoice=copy", "; a comment", ""},
                                "C:\\a.ini", Flags("1", "1", "1"), &answers, &error))
      << error;
  // The fallbacks here and below differ from the expected values, so a missing value fails the
  // comparison instead of throwing.
  EXPECT_EQ(answers.values.stateDir.value_or("?"), "D:\\State");
  EXPECT_EQ(answers.values.tempDir.value_or("?"), "E:\\Temp dir ");
  EXPECT_EQ(answers.values.maxConnections.value_or(0), 12);
  EXPECT_EQ(answers.values.adminChoice.value_or(-1), 0);
  EXPECT_TRUE(answers.unusedKeys.empty());

  // One file serves every mode: what the mode cannot use is only set aside.
  AnswerFile agentOnly;
  ASSERT_TRUE(ReadAnswerEntries({"StateDir=D:\\State", "TempDir=E:\\T", "AdminChoice=copy"},
                                "a.ini", Flags("0", "1", "0"), &agentOnly, &error));
  // The set-aside keys keep the order of the entries. AdminChoice is listed although its value is
  // valid, because only the mode decides.
  EXPECT_EQ(agentOnly.unusedKeys, (std::vector<std::string>{"StateDir", "AdminChoice"}));
  EXPECT_FALSE(agentOnly.values.stateDir.has_value());
  EXPECT_EQ(agentOnly.values.tempDir.value_or("?"), "E:\\T");

  struct Refused {
    std::vector<std::string> entries;
    const char* message;
  };
  // 4294967296 is 2 to the 32nd and would become 0 if cut to 32 bits, so the range must be checked
  // before the number is narrowed. For a repeated key the message shows the second spelling,
  // TEMPDIR.
  const Refused refused[] = {
      {{"Colour=blue"}, "The answer file a.ini, key Colour: Install does not know this key."},
      {{"MaxConnections=many"}, "key MaxConnections: the connection limit must be a whole number"},
      {{"MaxConnections=4294967296"},
       "key MaxConnections: the maximum number of connections is out of range"},
      {{"AdminChoice=maybe"}, "key AdminChoice: it must be copy or separate"},
      {{"TempDir"}, "key TempDir: it has no value"},
      {{"TempDir=C:\\a", "TEMPDIR=C:\\b"}, "key TEMPDIR: it is given more than once"},
      {{"StateDir=state"}, "key StateDir: the state-database directory must be a full path"},
      {{"TempDir=C:"}, "key TempDir: the temporary-files directory must be a full path"},
      {{"StateDir=C:\\" + std::string(300, 's')}, "key StateDir: the path is longer"},
  };
  for (const Refused& row : refused) {
    // Takes the first entry as the name of the row, so no row may have an empty list.
    SCOPED_TRACE(row.entries.front());
    AnswerFile any;
    // All flags are on, so a refusal cannot be mistaken for a key that the mode sets aside.
    EXPECT_FALSE(ReadAnswerEntries(row.entries, "a.ini", Flags("1", "1", "1"), &any, &error));
    EXPECT_NE(error.find(row.message), std::string::npos) << error;
  }
}

TEST(AnswerEntries, WhatIsWrittenReadsBackTheSame) {
  PresetValues values;
  // The two blanks at the end force quotation marks in the written entry, since the reader drops
  // blanks around a bare value.
  values.stateDir = "D:\\trailing blanks  ";
  // A backslash at the end needs no quotation marks and is written as it is.
  values.tempDir = "E:\\Temp\\";
  values.maxConnections = -5;
  values.adminChoice = 0;
  const std::vector<std::string> entries = AnswerEntries(values);
  // The entries come in a fixed order, and the admin choice is written as its word, not as 0.
  EXPECT_EQ(entries, (std::vector<std::string>{"StateDir=\"D:\\trailing blanks  \"",
                                               "TempDir=E:\\Temp\\", "MaxConnections=-5",
                                               "AdminChoice=copy"}));
  AnswerFile back;
  std::string error;
  ASSERT_TRUE(ReadAnswerEntries(entries, "a.ini", Flags("1", "1", "1"), &back, &error)) << error;
  // Optionals are compared here, so a value lost on the way fails just as a changed one does.
  EXPECT_EQ(back.values.stateDir, values.stateDir);
  EXPECT_EQ(back.values.tempDir, values.tempDir);
  EXPECT_EQ(back.values.maxConnections, values.maxConnections);
  EXPECT_EQ(back.values.adminChoice, values.adminChoice);
  // A leading blank is kept by quotes too (a value the reader then refuses:
  // no full path begins with one).
  PresetValues leading;
  leading.tempDir = " E:\\T";
  EXPECT_EQ(AnswerEntries(leading), (std::vector<std::string>{"TempDir=\" E:\\T\""}));
  // Fields that are not set produce no entry, so an agent-only answer file does not mention the
  // other keys.
  PresetValues agent;
  agent.tempDir = "E:\\T";
  agent.maxConnections = 3;
  EXPECT_EQ(AnswerEntries(agent),
            (std::vector<std::string>{"TempDir=E:\\T", "MaxConnections=3"}));
}

TEST(Merged, TheCommandLineWinsOverTheAnswerFile) {
  // Each source leaves something out or disagrees with the other, because the merge works field by
  // field: one value on the command line does not discard the rest of the file.
  PresetValues line, file;
  line.tempDir = "L";
  // Both sources give a choice, and the file's 0 is a valid one, so a result of 1 shows the order
  // of precedence.
  line.adminChoice = 1;
  file.tempDir = "F";
  file.stateDir = "S";
  file.adminChoice = 0;
  file.maxConnections = 9;
  // The order of the arguments decides: the first one wins wherever both hold a value.
  const PresetValues merged = Merged(line, file);
  EXPECT_EQ(merged.tempDir.value_or("?"), "L");
  EXPECT_EQ(merged.stateDir.value_or("?"), "S");
  EXPECT_EQ(merged.adminChoice.value_or(-1), 1);
  EXPECT_EQ(merged.maxConnections.value_or(0), 9);
}

}  // namespace
