// vdb: makes a database file from a text description (vdb make) and prints
// a database file as that description (vdb dump). See docs/vdb.md.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "vornel/codec.h"
#include "vornel/description.h"
#include "vornel/files.h"

namespace {

// Converts between a text description and a database file, one direction per command. Both
// commands read their whole input into memory, pass it through a Database object and write the
// result only once it is complete. Failures go through Fail, which prints one line to stderr and
// gives exit code 1; wrong usage gives 2.
constexpr size_t kMaxPath = 259;  // a 260-byte path buffer

const char kUsage[] =
    "usage: vdb make DESCRIPTION DATABASE   make a database file from a description\n"
    "       vdb dump DATABASE               print a database file as its description\n";

int Fail(const std::string &message) {
  fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// The library takes paths of at most 259 characters, and so does vdb: every
// file it makes can be opened.
std::string PathTooLong(const char *path) {
  return std::string(path) + ": path longer than 259 characters";
}

std::string ReadFailure(const char *path, vornel::FileResult result) {
  switch (result) {
    case vornel::FileResult::kMissing: return std::string(path) + ": no such file";
    case vornel::FileResult::kNoMemory: return std::string(path) + ": too large to read";
    default: return std::string(path) + ": cannot be read";
  }
}

int Make(const char *descriptionPath, const char *databasePath) {
  // Both paths are checked before any file is touched.
  for (const char *path : {descriptionPath, databasePath})
    if (strlen(path) > kMaxPath) return Fail(PathTooLong(path));
  vornel::FileBuffer text;
  vornel::FileResult read = vornel::ReadWholeFile(descriptionPath, text);
  if (read != vornel::FileResult::kOk) return Fail(ReadFailure(descriptionPath, read));
  vornel::Database db;
  vornel::DescriptionError error;
  // The view borrows text's bytes, so the buffer must stay alive until parsing is done.
  std::string_view source(reinterpret_cast<const char *>(text.data.get()), text.size);
  if (!vornel::ParseDescription(source, db, error))
    return Fail(std::string(descriptionPath) + ":" + std::to_string(error.line) + ": " +
                error.message);
  // Frees the source text before the image is built, so that the two are not held in memory
  // together.
  text = vornel::FileBuffer();
  std::vector<uint8_t> image = vornel::EncodeDatabase(db);
  vornel::AtomicFile out;
  // The order matters: each step runs only if the one before it succeeded, so Replace is never
  // reached after a failed or incomplete write.
  if (!out.Begin(databasePath) || !out.Write(image.data(), image.size()) || !out.Finish() ||
      !out.Replace())
    return Fail(std::string(databasePath) + ": cannot be written");
  return 0;
}

int Dump(const char *databasePath) {
  if (strlen(databasePath) > kMaxPath) return Fail(PathTooLong(databasePath));
  vornel::FileBuffer image;
  vornel::FileResult read = vornel::ReadWholeFile(databasePath, image);
  if (read != vornel::FileResult::kOk) return Fail(ReadFailure(databasePath, read));
  vornel::Database db;
  vornel::CodecStatus status = vornel::DecodeFile(image.data.get(), image.size, db);
  if (status != vornel::CodecStatus::kOk)
    return Fail(std::string(databasePath) + ": " + vornel::CodecStatusText(status));
  // The decoded Database is all that printing needs, so the raw image is released first.
  image = vornel::FileBuffer();
  std::string description = vornel::PrintDescription(db);
  _setmode(_fileno(stdout), _O_BINARY);  // line feeds as they are, not CR LF
  // fwrite may only fill the stdio buffer, so a full disk or closed pipe can show up as late as
  // fflush; both results decide the exit code.
  if (fwrite(description.data(), 1, description.size(), stdout) != description.size() ||
      fflush(stdout) != 0)
    return Fail("vdb: cannot write the description");
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  // argc includes the program name, so make needs exactly two paths and dump exactly one; anything
  // else prints the usage.
  if (argc == 4 && strcmp(argv[1], "make") == 0) return Make(argv[2], argv[3]);
  if (argc == 3 && strcmp(argv[1], "dump") == 0) return Dump(argv[2]);
  fputs(kUsage, stderr);
  return 2;
}
