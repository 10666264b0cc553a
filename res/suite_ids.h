/* Control identifiers of the About box and the Technical Support dialog, and the string
 * table entries of the legal notice. */
#ifndef TOLVEN_RES_SUITE_IDS_H
#define TOLVEN_RES_SUITE_IDS_H

/* About box */
#define IDC_ABOUT_TECHSUPPORT 8020
#define IDC_ABOUT_AGREEMENT 8021
#define IDC_ABOUT_APPINFO 8022
#define IDC_ABOUT_PICTURE 8023
#define IDC_ABOUT_LIBRARY_TEXT 8024
#define IDC_ABOUT_TOOL_TEXT 8025
#define IDC_ABOUT_LEGAL_TEXT 8026
#define IDC_ABOUT_RULE 8028

/* Technical Support dialog */
#define IDC_TECH_DIR_GROUP 8015
#define IDC_TECH_DIR_LIST 8016
#define IDC_TECH_LEFT_FRAME 8027
#define IDC_TECH_ADIR_LABEL 8035
#define IDC_TECH_PATH_LABEL 8036
#define IDC_TECH_ADIR_LIST 8037
#define IDC_TECH_PATH_LIST 8038

/* the legal notice of the About box, shown as "%s %s" */
#define IDS_LEGAL_NOTICE_1 9021
#define IDS_LEGAL_NOTICE_2 9022

#endif
