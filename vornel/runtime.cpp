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
  Runtime &rt = TheRuntime();
  bool refused = false;  // by a rule for StartRuntime itself
  const VSTATUS status = call.Run([&]() -> VSTATUS {
    call.Number(argc).Raw(ShownArguments(argc, argv));
    if (rt.running) return VERR_ALREADY_STARTED;
    VSTATUS status = ReadTestSettings(rt);
    if (status) return status;
    rt.running = true;
    rt.noteSequence = 0;
    if (call.Refused()) {
      rt.running = false;
      refused = true;
      return call.Refusal();
    }
    return 0;
  });
  // Its own line is in the trace: the runtime stays stopped.
  if (refused) {
    CloseTrace(rt);
    rt.rules.clear();
  }
  return status;
}

extern "C" VSTATUS StopRuntime(void) {
  Call call("StopRuntime");
  Runtime &rt = TheRuntime();
  const VSTATUS status = call.Run([&]() -> VSTATUS {
    if (call.Refused()) return call.Refusal();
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
    return status;
  });
  // After its own line; a stop that ran out of memory left the runtime running.
  if (!rt.running) CloseTrace(rt);
  return status;
}

extern "C" VSTATUS GetBuildVersion(DBHANDLE db, uint16_t *build) {
  Call call("GetBuildVersion");
  return call.Run([&]() -> VSTATUS {
    call.Database(db);
    if (call.Refused()) return call.Refusal();
    if (!FindDatabase(db)) return VERR_BAD_HANDLE;
    if (!build) return VERR_BAD_ARGUMENT;
    *build = TheRuntime().build;
    return 0;
  });
}
