// The program's entry point and its one application object.
#include "app/config_app.h"

CConfigApp theApp;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
  return AfxWinMain(instance, commandLine, showCommand);
}
