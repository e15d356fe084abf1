// Resource and control identifiers of the configuration utility. Used by the
// resource script and by the code, so both name the same numbers.
#ifndef KRN_RES_RESOURCE_H
#define KRN_RES_RESOURCE_H

#define IDD_REQUEST_AGENT     101
#define IDD_SERVER_ADMIN      102
#define IDD_CORE_SERVER       103
#define IDD_FULL_INSTALL      104
#define IDD_SERVER_AGENT      105
#define IDD_AGENT_ADMIN       106
#define IDD_ADMIN_TEMPLATES   107

#define IDR_MAINFRAME         128  /* the application's icon */

#define IDC_STATE_DIR         1000
#define IDC_TEMP_DIR          1001
#define IDC_COPY_TO_PEOPLEFILE 1004
#define IDC_SEPARATE_DATABASE 1005
#define IDC_MAX_CONNECTIONS_LABEL 1007
#define IDC_NOTICE_SEPARATE   1008
#define IDC_NOTICE_COPY       1009
#define IDC_MAX_CONNECTIONS   1010

#ifndef IDC_STATIC
#define IDC_STATIC            (-1)
#endif

#define IDS_VIEWS_COPIED      59142  /* the closing notice's second text */

/* The version record's texts; the log names the version too. */
#define KRN_VERSION_TEXT      "1.2.0.0"

#endif
