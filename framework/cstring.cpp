// String resources of the application: loading and one-argument formatting.
#include <vector>

#include "framework/afxwin.h"

BOOL CString::LoadString(UINT id) {
  // LoadStringA reports how much it copied, so a buffer that came back full
  // may have cut the string: try again with a larger one.
  std::vector<char> buffer(256);
  for (;;) {
    int length = ::LoadStringA(AfxGetInstanceHandle(), id, buffer.data(),
                               static_cast<int>(buffer.size()));
    if (length <= 0) {
      s_.clear();
      return FALSE;
    }
    if (static_cast<std::size_t>(length) + 1 < buffer.size()) {
      s_.assign(buffer.data(), length);
      return TRUE;
    }
    buffer.resize(buffer.size() * 2);
  }
}

void AfxFormatString1(CString& result, UINT id, const char* arg1) {
  CString format;
  format.LoadString(id);
  const std::string& text = format.str();
  const std::string argument = arg1 ? arg1 : "";
  std::string formatted;
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '1') {
      formatted += argument;
      ++i;
    } else {
      formatted += text[i];
    }
  }
  result = CString(formatted);
}
