/* Resource and command identifiers of the demo tool. */
#ifndef TOLVEN_APPS_AMBREL_DEMO_RESOURCE_H
#define TOLVEN_APPS_AMBREL_DEMO_RESOURCE_H

/* menu bars: no document open, a schematic sheet, a netlist */
#define IDR_MAINFRAME 100
#define IDR_SCHEMATIC 101
#define IDR_NETLIST 102

/* the tool's own dialog */
#define IDD_APPINFO 200
#define IDC_APPINFO_PROJECT 201
#define IDC_APPINFO_PRODUCTS 202
#define IDC_APPINFO_LOG 203

/* commands; 9000 to 9100 are kept free for the Tools entries */
#define ID_FILE_NEW_SCHEMATIC 32001
#define ID_FILE_NEW_NETLIST 32002
#define ID_FILE_SET_ACTIVE_PROJECT 32003
#define ID_FILE_CLOSE_DOCUMENT 32004
#define ID_FILE_EXIT 32005
#define ID_TOOLS_CUSTOMIZE 32010 /* the anchor: Tools entries follow it */
#define ID_DESIGN_CHECK 32020
#define ID_NETLIST_CHECK 32021
#define ID_HELP_ABOUT 32030

/* the status line's text when nothing else is shown */
#define IDS_READY 300

#endif
