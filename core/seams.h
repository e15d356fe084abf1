// The outside calls a test must be able to make fail or answer: message
// boxes, the process exit, the registry and the log's writes and lock. Production code calls them
// through this table; tests swap entries and put them back.
#ifndef KRN_CORE_SEAMS_H
#define KRN_CORE_SEAMS_H

#include <windows.h>

struct SystemCalls {
  int(WINAPI* messageBox)(HWND, LPCSTR, LPCSTR, UINT);
  void (*exitProcess)(int);
  LONG(WINAPI* regOpenKeyEx)(HKEY, LPCSTR, DWORD, REGSAM, PHKEY);
  LONG(WINAPI* regCreateKeyEx)(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM,
                               LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD);
  LONG(WINAPI* regSetValueEx)(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD);
  LONG(WINAPI* regQueryValueEx)(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
  LONG(WINAPI* regCloseKey)(HKEY);
  // The removal's: a value or an empty key taken away, and whether a key
  // still holds anything.
  LONG(WINAPI* regDeleteValue)(HKEY, LPCSTR);
  LONG(WINAPI* regDeleteKey)(HKEY, LPCSTR);
  LONG(WINAPI* regQueryInfoKey)(HKEY, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD,
                                LPDWORD, LPDWORD, LPDWORD, LPDWORD, PFILETIME);
  // A line of the log (a full disk, a share gone fail it), and the lock
  // that serialises the lines of every run that shares the log.
  BOOL(WINAPI* writeFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* lockFileEx)(HANDLE, DWORD, DWORD, DWORD, DWORD, LPOVERLAPPED);
};

extern SystemCalls sys;

// The real functions, for a test that wraps one of them.
extern const SystemCalls realSystemCalls;

#endif
