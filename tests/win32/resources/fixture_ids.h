/* Identifiers of the resource test fixture. */
#define IDS_FIRST 9000
#define IDS_LONG 9001
#define IDS_LAST_OF_BLOCK 9007
#define IDD_FIXTURE 100
#define IDC_FIXTURE_EDIT 8001
#define IDR_NUMBERED 123
