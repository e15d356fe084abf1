// /REMOVE: takes off this server what the install of the mode put on it,
// checking every database it will change before it changes any, and keeping
// what holds data (the log and administration databases, the state and
// temporary directories) and what is the system's (the default profile's
// Temp).
#ifndef KRN_CONFIGURATION_REMOVAL_H
#define KRN_CONFIGURATION_REMOVAL_H

#include "configuration/removal_plan.h"

// The removal for the components of the mode of `dialogId`: with `silent`
// no box, the question and the notice go to the log. A mode without a
// dialog has nothing configured and nothing is done, as in an install.
// Every mail template of the data directory (installParams.mailTemplates)
// loses the product's views.
void RunRemoval(int dialogId, bool silent, const PlatformReach& reach = {});

#endif
