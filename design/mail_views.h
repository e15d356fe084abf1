// The product's views (the mail templates' rows of the design-element
// table), copied from its mail design template into the platform's mail and
// mailbox templates after backups of both.
#ifndef KRN_DESIGN_MAIL_VIEWS_H
#define KRN_DESIGN_MAIL_VIEWS_H

#include <string>
#include <vector>

#include "design/design_elements.h"

// Returns only when every view is in place; every failure ends the run.
void InstallMailTemplateViews();

// The repair's part in one mail template (or MAILBOX.VPL): `templateFile`
// backed up to `backupFile`, then each of `views` put in place of the
// template's element of its name (deleted first, as the install does) by
// the mail design's. Every failure ends the run.
void ReplaceViews(const std::string& templateFile, const std::vector<const DesignElement*>& views,
                      const std::string& backupFile);

#endif
