// Start-up work on the data directory's templates: finding the platform's
// newest mail template, and moving the product's version-specific templates
// to the plain names the design installation opens.
#ifndef KRN_APP_MAIL_TEMPLATE_H
#define KRN_APP_MAIL_TEMPLATE_H

// 1 and `mailTemplateName` set when a mail template was found, else 0.
int FindMailTemplate();

// The renames of the product's templates, for the flags that ask for them.
void PrepareProductTemplates();

extern const char kNoMailTemplate[];

#endif
