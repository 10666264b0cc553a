// Resource identifiers of the tool.
#define IDR_MAINFRAME 128
#define IDS_GREETING 1000
