// Fuzz target: the command line as the utility reads it. The split, the
// argument parse, the option parse and the mode check must never crash or
// read past the input; the input also serves as answer-file entries (one a
// line), and whatever values they give must be written back as entries that
// read back to the same values.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string line(reinterpret_cast<const char *>(data), size);

  std::string argument, optionText;
  SplitCommandLine(line, &argument, &optionText);
  InstallParameters params;
  ParseInstallArguments(argument, params);
  ChooseModeDialog(params);
  InstallOptions options;
  std::string error;
  if (ParseOptions(optionText, &options, &error) != error.empty()) abort();
  UnusableOption(options.values, params);

  std::vector<std::string> entries;
  size_t start = 0;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == '\n') {
      entries.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  AnswerFile answers;
  if (!ReadAnswerEntries(entries, "fuzz.ini", params, &answers, &error)) return 0;
  AnswerFile back;
  if (!ReadAnswerEntries(AnswerEntries(answers.values), "fuzz.ini", params, &back, &error))
    abort();
  if (back.values.stateDir != answers.values.stateDir ||
      back.values.tempDir != answers.values.tempDir ||
      back.values.maxConnections != answers.values.maxConnections ||
      back.values.adminChoice != answers.values.adminChoice)
    abort();
  return 0;
}
