// What the framework's own files share and its users do not need.
#ifndef KRN_FRAMEWORK_AFXIMPL_H
#define KRN_FRAMEWORK_AFXIMPL_H

#include "framework/afxwin.h"

// The application's name: the one it was given, or the file name of its
// module without directory and extension ("krnconfig").
const char* AfxAppName();

#endif
