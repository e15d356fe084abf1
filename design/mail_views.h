// The product's three views, copied from its mail design template into the
// platform's mail and mailbox templates after backups of both.
#ifndef KRN_DESIGN_MAIL_VIEWS_H
#define KRN_DESIGN_MAIL_VIEWS_H

enum class MailViewTarget { mailTemplate, mailboxTemplate };

struct MailView {
  const char* name;
  MailViewTarget target;
};

// Walked in order; the mail template's views come first.
extern const MailView productMailViews[3];

// Returns only when all three views are in place; every failure ends the run.
void InstallMailTemplateViews();

#endif
