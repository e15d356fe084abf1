// The whole decimal number of the integer exchange. No Win32 here: the
// option parse uses it too, and it builds for the host.
#ifndef KRN_FRAMEWORK_WHOLE_NUMBER_H
#define KRN_FRAMEWORK_WHOLE_NUMBER_H

// Blanks around it, an optional sign, digits, within the 32-bit range.
bool ParseWholeNumber(const char* text, int* value);

#endif
