// The application object: the whole life of the configuration utility runs
// in its InitInstance, which returns FALSE so that no message loop follows.
#ifndef KRN_APP_CONFIG_APP_H
#define KRN_APP_CONFIG_APP_H

#include "framework/afxwin.h"

class CConfigApp : public CWinApp {
 public:
  CConfigApp() = default;
  BOOL InitInstance() override;
  int ExitInstance() override;

 protected:
  DECLARE_MESSAGE_MAP(CConfigApp)

 private:
  int exitCode_ = 0;
};

#endif
