// The product's design elements in the platform's templates, one row each:
// where the install puts each, what it does with it, and whether the removal
// takes it out again. The install and the removal both walk this table, in
// its order, so that a row added here is installed and removed.
#ifndef KRN_DESIGN_DESIGN_ELEMENTS_H
#define KRN_DESIGN_DESIGN_ELEMENTS_H

#include <cstdint>
#include <string>

#include "platform/vornel.h"

// The platform template an element goes into.
enum class DesignTemplate {
  mailTemplate,         // the mail template the start-up found (and, for the removal, every other)
  mailboxTemplate,      // MAILBOX.VPL
  addressBookTemplate,  // PUBNAMES.VPL, when the administration design is copied into it
};

// What the install does with an element.
enum class InstallAction {
  // Into a mail template: an earlier copy (the first of its name) is
  // deleted, then the element is copied from KRMAIL.VPL.
  copiedFromMailDesign,
  // Into the address-book template: the first of its name is deleted, and
  // the copy of every view and form of KRNAMESI.VPL brings the product's.
  replacedByDesignCopy,
  // As above, but every element of its name is deleted first.
  everyReplacedByDesignCopy,
  // Deleted from KRNAMESI.VPL before that copy: the template keeps its own.
  keptInTemplate,
};

struct DesignElement {
  const char* name;
  uint16_t lookupClass;  // the class mask the install looks it up in
  DesignTemplate into;
  InstallAction install;
  uint16_t removalClass;  // the class mask the removal looks it up in; 0: the removal leaves it
};

// Most of the administration design: any class, replaced by the product's.
constexpr DesignElement AdminElement(const char* name) {
  return {.name = name, .lookupClass = VNOTE_CLASS_ALL, .into = DesignTemplate::addressBookTemplate,
          .install = InstallAction::replacedByDesignCopy, .removalClass = VNOTE_CLASS_ALL};
}

inline constexpr DesignElement kDesignElements[] = {
    // The product's views in the mail templates; the mail template's come first.
    {.name = "KRN CMC", .lookupClass = VNOTE_CLASS_ALL, .into = DesignTemplate::mailTemplate,
     .install = InstallAction::copiedFromMailDesign, .removalClass = VNOTE_CLASS_ALL},
    {.name = "KRN User Filter", .lookupClass = VNOTE_CLASS_ALL, .into = DesignTemplate::mailTemplate,
     .install = InstallAction::copiedFromMailDesign, .removalClass = VNOTE_CLASS_ALL},
    {.name = "KRN CMC Gateway", .lookupClass = VNOTE_CLASS_ALL, .into = DesignTemplate::mailboxTemplate,
     .install = InstallAction::copiedFromMailDesign, .removalClass = VNOTE_CLASS_ALL},
    // The administration design in the address-book template.
    AdminElement("IMServers"),
    AdminElement("IMSynchronizers"),
    AdminElement("IMGateways"),
    AdminElement("IMUsersBySync"),
    AdminElement("IMGatewaysBySync"),
    AdminElement("IMUsersByVMS"),
    AdminElement("IMUsersByEMS"),
    AdminElement("IMEmailSystems"),
    AdminElement("IMVoiceMailSystems"),
    AdminElement("IMVornelSystems"),
    AdminElement("IMServer"),
    AdminElement("IMSynchronizer"),
    AdminElement("IMGateway"),
    AdminElement("$IntegratedMessagingPersonFormSubform"),
    AdminElement("KRN Upgrade"),
    AdminElement("Configuration Lists"),
    // A site's view of this name is its own: only forms are the product's.
    {.name = "KRN Configuration Group", .lookupClass = VNOTE_CLASS_FORM,
     .into = DesignTemplate::addressBookTemplate,
     .install = InstallAction::everyReplacedByDesignCopy, .removalClass = VNOTE_CLASS_FORM},
    // The template's own person form; after the copy's deletes, as the install
    // has always made them.
    {.name = "Person", .lookupClass = VNOTE_CLASS_ALL, .into = DesignTemplate::addressBookTemplate,
     .install = InstallAction::keptInTemplate, .removalClass = 0},
};

// A lookup and delete repeated until no element of the name is left ends
// after this many, should a delete never take effect.
inline constexpr int kMaxDesignLookups = 10000;

// Whether the removal takes `element` out of a template of kind `from`.
constexpr bool RemovalTakes(const DesignElement& element, DesignTemplate from) {
  return element.into == from && element.removalClass != 0;
}

namespace design_table {
// Each row's action fits its template, and the install, which closes the
// mail template before it opens the mailbox template, meets every
// mail-template row first.
constexpr bool Consistent() {
  bool mailboxMet = false;
  for (const DesignElement& element : kDesignElements) {
    const bool mail = element.into != DesignTemplate::addressBookTemplate;
    if (mail != (element.install == InstallAction::copiedFromMailDesign)) return false;
    if (element.into == DesignTemplate::mailboxTemplate) mailboxMet = true;
    if (element.into == DesignTemplate::mailTemplate && mailboxMet) return false;
  }
  return true;
}
}  // namespace design_table
static_assert(design_table::Consistent(), "a design element row that the install cannot take");

// The removal's part in one template at `path`: every element of each name
// the removal takes out of a template of kind `from`, the template saved at
// its close. Every failure ends the run.
void RemoveDesignElements(const std::string& path, DesignTemplate from);

#endif
