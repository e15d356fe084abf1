// Starting and stopping the runtime, and the build number it reports.
#include "vornel/call.h"
#include "vornel/state.h"

using namespace vornel;

namespace {

std::string ShownArguments(int argc, char **argv) {
  if (!argv) return "NULL";
  std::string shown = "(";
  for (int i = 0; i < argc; ++i) {
    if (i) shown += ", ";
    shown += argv[i] ? "\"" + std::string(argv[i]) + "\"" : "NULL";
  }
  return shown + ")";
}

void CloseTrace(Runtime &rt) {
  if (rt.trace != INVALID_HANDLE_VALUE) CloseHandle(rt.trace);
  rt.trace = INVALID_HANDLE_VALUE;
}

}  // namespace

extern "C" VSTATUS StartRuntime(int argc, char **argv) {
  Call call("StartRuntime");
  call.Number(argc).Raw(ShownArguments(argc, argv));
  Runtime &rt = TheRuntime();
  if (rt.running) return call.Done(VERR_ALREADY_STARTED);
  VSTATUS status = ReadTestSettings(rt);
  if (status) return call.Done(status);
  rt.running = true;
  rt.noteSequence = 0;
  if (call.Refused()) {  // a rule for StartRuntime itself
    rt.running = false;
    call.Done();
    CloseTrace(rt);
    rt.rules.clear();
    return VERR_INJECTED;
  }
  return call.Done(0);
}

extern "C" VSTATUS StopRuntime(void) {
  Call call("StopRuntime");
  if (call.Refused()) return call.Done();
  Runtime &rt = TheRuntime();
  VSTATUS status = 0;
  for (auto &entry : rt.byPath) {
    if (!entry.second->changed) continue;
    VSTATUS saved = SaveDatabase(*entry.second);
    if (!status) status = saved;
  }
  rt.notes.clear();
  rt.databases.clear();
  rt.byPath.clear();
  rt.files.clear();
  ForgetKeptIndexes();
  rt.rules.clear();
  rt.running = false;
  call.Done(status);
  CloseTrace(rt);
  return status;
}

extern "C" VSTATUS GetBuildVersion(DBHANDLE db, uint16_t *build) {
  Call call("GetBuildVersion");
  call.Database(db);
  if (call.Refused()) return call.Done();
  if (!FindDatabase(db)) return call.Done(VERR_BAD_HANDLE);
  if (!build) return call.Done(VERR_BAD_ARGUMENT);
  *build = TheRuntime().build;
  return call.Done(0);
}
