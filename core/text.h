// Small text helpers of the option line and the answer files. No Win32 here:
// this also builds for the host, under the sanitizers.
#ifndef KRN_CORE_TEXT_H
#define KRN_CORE_TEXT_H

#include <string>

// A blank between options and around values: a space, a tab, CR or LF.
bool IsBlank(char c);
// `a` and `b` equal when ASCII letters are compared ignoring case.
bool SameIgnoringCase(const std::string& a, const char* b);
// Without the blanks at either end.
std::string Trimmed(const std::string& text);
// The text on one line: each line end written as "\n", CRs dropped.
std::string OneLine(const std::string& text);

#endif
