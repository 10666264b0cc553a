/* Control identifiers of the Customize Tools Menu dialog and the status prompts of the
 * Tools entries. */
#ifndef TOLVEN_RES_FRAME_IDS_H
#define TOLVEN_RES_FRAME_IDS_H

#define IDC_TOOLS_TEXT 8000
#define IDC_TOOLS_INITIAL_DIR 8001
#define IDC_TOOLS_COMMAND 8002
#define IDC_TOOLS_ARGUMENTS 8003
#define IDC_TOOLS_ADD 8004
#define IDC_TOOLS_REMOVE 8005
#define IDC_TOOLS_MOVE_UP 8006
#define IDC_TOOLS_MOVE_DOWN 8007
#define IDC_TOOLS_LIST 8008
#define IDC_TOOLS_USER_MENU 8009
#define IDC_TOOLS_COMMON_MENU 8010
#define IDC_TOOLS_BROWSE 8011
#define IDC_TOOLS_COPY 8040

#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

/* status prompts of the first 21 Tools entries, one per command number */
#define IDS_CUSTOM_MENU_FIRST 9000
#define IDS_CUSTOM_MENU_LAST 9020

#endif
