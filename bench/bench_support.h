// What the benchmarks share: a clock, the process's memory figures, and the
// baseline copy.
#ifndef KRN_BENCH_SUPPORT_H
#define KRN_BENCH_SUPPORT_H

#include <windows.h>
#include <psapi.h>

#include <string>
#include <vector>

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

// cp and fsync: the bytes read and written through one buffer, the copy
// flushed to the disk.
inline bool PlainCopy(const std::string& from, const std::string& to) {
  HANDLE in = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  HANDLE out = CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  bool ok = out != INVALID_HANDLE_VALUE;
  static std::vector<char> buffer(1 << 20);
  for (DWORD got = 0; ok && ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                                     nullptr) && got > 0;) {
    DWORD put = 0;
    ok = WriteFile(out, buffer.data(), got, &put, nullptr) && put == got;
  }
  if (out != INVALID_HANDLE_VALUE) {
    ok = FlushFileBuffers(out) && ok;
    CloseHandle(out);
  }
  CloseHandle(in);
  return ok;
}

#endif
