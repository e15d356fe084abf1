// The one process-wide record of the installation parameters.
#include "app/install_params.h"

InstallParameters installParams;
