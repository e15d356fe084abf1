// The product's views (the mail templates' rows of the design-element
// table), copied from its mail design template into the platform's mail and
// mailbox templates after backups of both.
#ifndef KRN_DESIGN_MAIL_VIEWS_H
#define KRN_DESIGN_MAIL_VIEWS_H

// Returns only when every view is in place; every failure ends the run.
void InstallMailTemplateViews();

#endif
