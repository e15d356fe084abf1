// What the benchmarks share: a clock and the process's memory figures.
#ifndef KRN_BENCH_SUPPORT_H
#define KRN_BENCH_SUPPORT_H

#include <windows.h>
#include <psapi.h>

// Seconds from an arbitrary start, at the performance counter's resolution.
inline double Now() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline PROCESS_MEMORY_COUNTERS Memory() {
  PROCESS_MEMORY_COUNTERS m = {};
  m.cb = sizeof m;
  GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m);
  return m;
}

#endif
