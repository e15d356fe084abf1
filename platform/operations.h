/* The client operations the utility calls, each once, with what it does:
   `Reads` (reads a database or a setting, or works on a buffer of the
   caller's) or `Writes` (changes a database file or the platform's settings
   file). The binding by name (client_library.cpp), the wrapper's what-if
   switch (platform_calls.cpp, checked against this list), the direct-write
   check (scripts/check-writes) and the tests' list of writing operations
   read it. One `X(name, kind)` a line, so that a script can read it too. */
#ifndef KRN_PLATFORM_OPERATIONS_H
#define KRN_PLATFORM_OPERATIONS_H

#define KRN_CLIENT_OPERATIONS(X) \
  X(StartRuntime, Reads) \
  X(StopRuntime, Reads) \
  X(OpenDatabase, Reads) \
  X(CloseDatabase, Reads) \
  X(CreateDatabase, Writes) \
  X(GetBuildVersion, Reads) \
  X(CopyDatabaseAcl, Writes) \
  X(CopyNoteClasses, Writes) \
  X(GetAclEntry, Reads) \
  X(SetAclEntry, Writes) \
  X(ReadDatabaseInfo, Reads) \
  X(WriteDatabaseInfo, Writes) \
  X(GetInfoField, Reads) \
  X(SetInfoField, Reads) \
  X(GetDatabaseId, Reads) \
  X(GetReplicaInfo, Reads) \
  X(FindDesignNote, Reads) \
  X(DeleteNote, Writes) \
  X(CopyNote, Writes) \
  X(NextNote, Reads) \
  X(OpenNote, Reads) \
  X(GetNoteItem, Reads) \
  X(SetTextItem, Writes) \
  X(UpdateNote, Writes) \
  X(CloseNote, Reads) \
  X(GetEnvironmentValue, Reads) \
  X(SetEnvironmentValue, Writes) \
  X(GetEnvironmentFile, Reads)

#ifdef __cplusplus
namespace platform {

enum class OperationKind { Reads, Writes };

struct OperationRow {
  const char* name;
  OperationKind kind;
};

#define KRN_OPERATION_ROW(name, kind) {#name, OperationKind::kind},
inline constexpr OperationRow kOperations[] = {KRN_CLIENT_OPERATIONS(KRN_OPERATION_ROW)};
#undef KRN_OPERATION_ROW

// Whether the operation of that name writes; a name not listed does not.
constexpr bool Writes(const char* name) {
  for (const OperationRow& row : kOperations) {
    const char *a = row.name, *b = name;
    while (*a != '\0' && *a == *b) ++a, ++b;
    if (*a == *b) return row.kind == OperationKind::Writes;
  }
  return false;
}

}  // namespace platform
#endif

#endif
