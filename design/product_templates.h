/* The product's templates: the names they are shipped under (the package
   puts them into the platform's data directory), the names the start-up's
   renames give them (in lower case, as the renames' log lines show them),
   and the names the design installation opens them by. The one home of
   these names. Plain lines `#define KRN_TEMPLATE_<WHAT> "<name>"`, so that
   CMake and the scripts read them too:
     CMake: file(STRINGS design/product_templates.h lines
                 REGEX "^#define KRN_TEMPLATE_[A-Z_]+ \"")
     shell: sed -n 's/^#define KRN_TEMPLATE_\([A-Z_]*\) "\(.*\)"$/\1 \2/p'
   <WHAT> is <TEMPLATE>_SHIPPED, _RENAMED or _OPENED; the log template
   keeps its name (only _SHIPPED and _OPENED, equal). */
#ifndef KRN_DESIGN_PRODUCT_TEMPLATES_H
#define KRN_DESIGN_PRODUCT_TEMPLATES_H

/* The mail design, copied into the mail template and MAILBOX.VPL. */
#define KRN_TEMPLATE_MAIL_DESIGN_SHIPPED "krmail4.vpl"
#define KRN_TEMPLATE_MAIL_DESIGN_RENAMED "krmail.vpl"
#define KRN_TEMPLATE_MAIL_DESIGN_OPENED "KRMAIL.VPL"
/* The separate administration database's template. */
#define KRN_TEMPLATE_ADMIN_DATABASE_SHIPPED "krnames5.vpl"
#define KRN_TEMPLATE_ADMIN_DATABASE_RENAMED "krnames.vpl"
#define KRN_TEMPLATE_ADMIN_DATABASE_OPENED "KRNAMES.VPL"
/* The administration design, copied into the address book. */
#define KRN_TEMPLATE_ADMIN_DESIGN_SHIPPED "krnamesi4.vpl"
#define KRN_TEMPLATE_ADMIN_DESIGN_RENAMED "krnamesi.vpl"
#define KRN_TEMPLATE_ADMIN_DESIGN_OPENED "KRNAMESI.VPL"
/* The log database's template: not renamed. */
#define KRN_TEMPLATE_LOG_SHIPPED "KRLOG.VPL"
#define KRN_TEMPLATE_LOG_OPENED "KRLOG.VPL"

#endif
