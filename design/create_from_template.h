// A new database made from a template with its access control list and every
// note; used for each backup and for the separate administration database.
#ifndef KRN_DESIGN_CREATE_FROM_TEMPLATE_H
#define KRN_DESIGN_CREATE_FROM_TEMPLATE_H

#include <string>

#include "platform/vornel.h"

// Every note class, as the copies of a whole design ask for it.
constexpr uint16_t kAllNoteClasses = VNOTE_CLASS_ALL;

// A since-time that takes every note.
VTIMEDATE SinceTheBeginning();

// Returns only when the database exists with the template's access list and
// notes and both are closed; every failure ends the run.
void CreateDatabaseFromTemplate(std::string templatePath, std::string databasePath);

#endif
