// The one process-wide record of the installation parameters.
#include "core/install_params.h"

InstallParameters installParams;
