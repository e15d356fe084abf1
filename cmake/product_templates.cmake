# The product's template names, read from their one home,
# design/product_templates.h: KRN_TEMPLATE_<WHAT> for each of its lines
# (KRN_TEMPLATE_MAIL_DESIGN_SHIPPED is krmail4.vpl), and
# KRN_TEMPLATES_SHIPPED, the names the package ships, in the header's order.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../design/product_templates.h" _krn_template_lines
     REGEX "^#define KRN_TEMPLATE_[A-Z_]+ \"")
set(KRN_TEMPLATES_SHIPPED "")
foreach(_krn_line IN LISTS _krn_template_lines)
  string(REGEX MATCH "^#define KRN_TEMPLATE_([A-Z_]+) \"([^\"]+)\"$" _krn_match "${_krn_line}")
  if(NOT _krn_match)
    message(FATAL_ERROR "design/product_templates.h: cannot read the line: ${_krn_line}")
  endif()
  set(_krn_what "${CMAKE_MATCH_1}")
  set(_krn_name "${CMAKE_MATCH_2}")
  set(KRN_TEMPLATE_${_krn_what} "${_krn_name}")
  if(_krn_what MATCHES "_SHIPPED$")
    list(APPEND KRN_TEMPLATES_SHIPPED "${_krn_name}")
  endif()
endforeach()
# A change of the names configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_CURRENT_LIST_DIR}/../design/product_templates.h")
