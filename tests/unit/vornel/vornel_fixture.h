// The stand-in library's tests: a fresh directory of real database files per
// test, the runtime started with the test facilities a test asks for, and
// readers of the files and the trace.
#ifndef KRN_TESTS_UNIT_VORNEL_FIXTURE_H
#define KRN_TESTS_UNIT_VORNEL_FIXTURE_H

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/vornel.h"
#include "vornel/codec.h"

// A template of every part: an icon note, views, forms, an agent, two notes
// of one name in different classes, and an access list.
vornel::Database SampleDatabase();
// SampleDatabase and `documents` notes of about 1 KB after it (IDs from
// 0x100): a file large enough (1,100 of them make 1.1 MB) that its saves
// append.
vornel::Database LargeDatabase(uint32_t documents = 1100);

std::string ReadBytes(const std::string &path);
void WriteBytes(const std::string &path, const std::string &bytes);
bool FileExists(const std::string &path);
void SetWriteTime(const std::string &path, FILETIME time);
// An hour back: an index is kept only of a file written well before it was
// read, as the templates of an installation are.
void DateBack(const std::string &path);

// The note of `db` with that ID, or null; an item's text ("" when absent).
const vornel::Note *NoteOf(const vornel::Database &db, uint32_t id);
std::string ItemOf(const vornel::Note &note, const std::string &item);
// A database's notes as text, a line each, so that a difference shows in full.
std::string NotesText(const vornel::Database &db);

class VornelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string &name) const { return dir_ + "\\" + name; }
  void Make(const std::string &name, const vornel::Database &db) const;
  // The decoded file; a test failure when it does not decode.
  vornel::Database Load(const std::string &name) const;
  // The same for a file of either format (format 3: segments appended).
  vornel::Database LoadFile(const std::string &name) const;

  // Starts the runtime with these test settings (each set only when not
  // empty) and a trace file of the test's own; asserts the start worked.
  void Start(const std::string &fail = "", const std::string &build = "");
  void Stop();  // StopRuntime, asserting it worked
  DBHANDLE Open(const std::string &name);  // asserts it opened
  std::vector<std::string> Trace() const;  // every line so far

  std::string dir_;
  std::string tracePath_;
  std::string settingsPath_;
};

#endif
