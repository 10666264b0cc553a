/* Resources carried by a module: the compiled resource image embedded in the module file,
 * looked up by type and name (a text or an integer identifier), and string tables. */
#ifndef TOLVEN_WIN32_WINRES_H
#define TOLVEN_WIN32_WINRES_H

/* A resource script needs none of the types, and the C headers they come from need not
 * be there when it is compiled. */
#ifndef RC_INVOKED
#include "windef.h"
#endif

#ifndef RC_INVOKED

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_DLGINCLUDE MAKEINTRESOURCE(17)
#define RT_ANICURSOR MAKEINTRESOURCE(21)
#define RT_ANIICON MAKEINTRESOURCE(22)
#define RT_HTML MAKEINTRESOURCE(23)
#define RT_MANIFEST MAKEINTRESOURCE(24)

/* A null module means the main program.  Names and types are either integer identifiers
 * (MAKEINTRESOURCE, or the text "#123") or texts compared without regard to case.
 * The handles stay valid while the module is loaded; the bytes are the module's own,
 * exactly as the resource compiler wrote them. */
TOLVEN_API HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
TOLVEN_API HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName,
                                        WORD wLanguage);
TOLVEN_API HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
TOLVEN_API LPVOID WINAPI LockResource(HGLOBAL hResData);
TOLVEN_API DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
TOLVEN_API BOOL WINAPI FreeResource(HGLOBAL hResData);

/* Copies string-table entry uID, converted to UTF-8, into lpBuffer (at most cchBufferMax
 * bytes with the terminating zero, never splitting a character); returns the bytes copied
 * without the terminator, 0 when there is no such string. */
TOLVEN_API int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

/* Enumeration of a module's resources.  Integer types and names reach the callback as
 * MAKEINTRESOURCE values, texts as upper-case UTF-8; returning FALSE stops the walk. */
typedef BOOL(CALLBACK *ENUMRESTYPEPROCA)(HMODULE hModule, LPSTR lpType, LONG_PTR lParam);
typedef BOOL(CALLBACK *ENUMRESNAMEPROCA)(HMODULE hModule, LPCSTR lpType, LPSTR lpName,
                                         LONG_PTR lParam);
TOLVEN_API BOOL WINAPI EnumResourceTypesA(HMODULE hModule, ENUMRESTYPEPROCA lpEnumFunc,
                                          LONG_PTR lParam);
TOLVEN_API BOOL WINAPI EnumResourceNamesA(HMODULE hModule, LPCSTR lpType,
                                          ENUMRESNAMEPROCA lpEnumFunc, LONG_PTR lParam);

/* Called by the code that tolven_add_resources() generates into each module: makes the
 * module's embedded resource image (anchored in that module) known to the lookups above. */
TOLVEN_API void tolvenResourceRegister(const void *image, DWORD size);
TOLVEN_API void tolvenResourceUnregister(const void *image);

#define FindResource FindResourceA
#define FindResourceEx FindResourceExA
#define LoadString LoadStringA
#define EnumResourceTypes EnumResourceTypesA
#define EnumResourceNames EnumResourceNamesA

#else /* RC_INVOKED */

/* For .rc files, which include this header for the style and answer names of their
 * dialog templates; C and C++ code gets them from the window layer's headers. */

/* window styles */
#ifndef WS_OVERLAPPED
#define WS_OVERLAPPED 0x00000000L
#endif
#ifndef WS_POPUP
#define WS_POPUP 0x80000000L
#endif
#ifndef WS_CHILD
#define WS_CHILD 0x40000000L
#endif
#ifndef WS_MINIMIZE
#define WS_MINIMIZE 0x20000000L
#endif
#ifndef WS_VISIBLE
#define WS_VISIBLE 0x10000000L
#endif
#ifndef WS_DISABLED
#define WS_DISABLED 0x08000000L
#endif
#ifndef WS_CLIPSIBLINGS
#define WS_CLIPSIBLINGS 0x04000000L
#endif
#ifndef WS_CLIPCHILDREN
#define WS_CLIPCHILDREN 0x02000000L
#endif
#ifndef WS_MAXIMIZE
#define WS_MAXIMIZE 0x01000000L
#endif
#ifndef WS_CAPTION
#define WS_CAPTION 0x00C00000L
#endif
#ifndef WS_BORDER
#define WS_BORDER 0x00800000L
#endif
#ifndef WS_DLGFRAME
#define WS_DLGFRAME 0x00400000L
#endif
#ifndef WS_VSCROLL
#define WS_VSCROLL 0x00200000L
#endif
#ifndef WS_HSCROLL
#define WS_HSCROLL 0x00100000L
#endif
#ifndef WS_SYSMENU
#define WS_SYSMENU 0x00080000L
#endif
#ifndef WS_THICKFRAME
#define WS_THICKFRAME 0x00040000L
#endif
#ifndef WS_GROUP
#define WS_GROUP 0x00020000L
#endif
#ifndef WS_TABSTOP
#define WS_TABSTOP 0x00010000L
#endif
#ifndef WS_MINIMIZEBOX
#define WS_MINIMIZEBOX 0x00020000L
#endif
#ifndef WS_MAXIMIZEBOX
#define WS_MAXIMIZEBOX 0x00010000L
#endif

/* dialog styles */
#ifndef DS_ABSALIGN
#define DS_ABSALIGN 0x01L
#endif
#ifndef DS_SYSMODAL
#define DS_SYSMODAL 0x02L
#endif
#ifndef DS_3DLOOK
#define DS_3DLOOK 0x04L
#endif
#ifndef DS_FIXEDSYS
#define DS_FIXEDSYS 0x08L
#endif
#ifndef DS_NOFAILCREATE
#define DS_NOFAILCREATE 0x10L
#endif
#ifndef DS_LOCALEDIT
#define DS_LOCALEDIT 0x20L
#endif
#ifndef DS_SETFONT
#define DS_SETFONT 0x40L
#endif
#ifndef DS_MODALFRAME
#define DS_MODALFRAME 0x80L
#endif
#ifndef DS_NOIDLEMSG
#define DS_NOIDLEMSG 0x100L
#endif
#ifndef DS_SETFOREGROUND
#define DS_SETFOREGROUND 0x200L
#endif
#ifndef DS_CONTROL
#define DS_CONTROL 0x400L
#endif
#ifndef DS_CENTER
#define DS_CENTER 0x800L
#endif
#ifndef DS_CENTERMOUSE
#define DS_CENTERMOUSE 0x1000L
#endif
#ifndef DS_CONTEXTHELP
#define DS_CONTEXTHELP 0x2000L
#endif

/* buttons */
#ifndef BS_PUSHBUTTON
#define BS_PUSHBUTTON 0x00000000L
#endif
#ifndef BS_DEFPUSHBUTTON
#define BS_DEFPUSHBUTTON 0x00000001L
#endif
#ifndef BS_CHECKBOX
#define BS_CHECKBOX 0x00000002L
#endif
#ifndef BS_AUTOCHECKBOX
#define BS_AUTOCHECKBOX 0x00000003L
#endif
#ifndef BS_RADIOBUTTON
#define BS_RADIOBUTTON 0x00000004L
#endif
#ifndef BS_3STATE
#define BS_3STATE 0x00000005L
#endif
#ifndef BS_AUTO3STATE
#define BS_AUTO3STATE 0x00000006L
#endif
#ifndef BS_GROUPBOX
#define BS_GROUPBOX 0x00000007L
#endif
#ifndef BS_USERBUTTON
#define BS_USERBUTTON 0x00000008L
#endif
#ifndef BS_AUTORADIOBUTTON
#define BS_AUTORADIOBUTTON 0x00000009L
#endif
#ifndef BS_OWNERDRAW
#define BS_OWNERDRAW 0x0000000BL
#endif
#ifndef BS_LEFTTEXT
#define BS_LEFTTEXT 0x00000020L
#endif

/* edit controls */
#ifndef ES_LEFT
#define ES_LEFT 0x0000L
#endif
#ifndef ES_CENTER
#define ES_CENTER 0x0001L
#endif
#ifndef ES_RIGHT
#define ES_RIGHT 0x0002L
#endif
#ifndef ES_MULTILINE
#define ES_MULTILINE 0x0004L
#endif
#ifndef ES_UPPERCASE
#define ES_UPPERCASE 0x0008L
#endif
#ifndef ES_LOWERCASE
#define ES_LOWERCASE 0x0010L
#endif
#ifndef ES_PASSWORD
#define ES_PASSWORD 0x0020L
#endif
#ifndef ES_AUTOVSCROLL
#define ES_AUTOVSCROLL 0x0040L
#endif
#ifndef ES_AUTOHSCROLL
#define ES_AUTOHSCROLL 0x0080L
#endif
#ifndef ES_NOHIDESEL
#define ES_NOHIDESEL 0x0100L
#endif
#ifndef ES_OEMCONVERT
#define ES_OEMCONVERT 0x0400L
#endif
#ifndef ES_READONLY
#define ES_READONLY 0x0800L
#endif
#ifndef ES_WANTRETURN
#define ES_WANTRETURN 0x1000L
#endif

/* static controls */
#ifndef SS_LEFT
#define SS_LEFT 0x00000000L
#endif
#ifndef SS_CENTER
#define SS_CENTER 0x00000001L
#endif
#ifndef SS_RIGHT
#define SS_RIGHT 0x00000002L
#endif
#ifndef SS_ICON
#define SS_ICON 0x00000003L
#endif
#ifndef SS_BLACKRECT
#define SS_BLACKRECT 0x00000004L
#endif
#ifndef SS_GRAYRECT
#define SS_GRAYRECT 0x00000005L
#endif
#ifndef SS_WHITERECT
#define SS_WHITERECT 0x00000006L
#endif
#ifndef SS_BLACKFRAME
#define SS_BLACKFRAME 0x00000007L
#endif
#ifndef SS_GRAYFRAME
#define SS_GRAYFRAME 0x00000008L
#endif
#ifndef SS_WHITEFRAME
#define SS_WHITEFRAME 0x00000009L
#endif
#ifndef SS_SIMPLE
#define SS_SIMPLE 0x0000000BL
#endif
#ifndef SS_LEFTNOWORDWRAP
#define SS_LEFTNOWORDWRAP 0x0000000CL
#endif
#ifndef SS_OWNERDRAW
#define SS_OWNERDRAW 0x0000000DL
#endif
#ifndef SS_BITMAP
#define SS_BITMAP 0x0000000EL
#endif
#ifndef SS_NOPREFIX
#define SS_NOPREFIX 0x00000080L
#endif
#ifndef SS_SUNKEN
#define SS_SUNKEN 0x00001000L
#endif

/* list boxes */
#ifndef LBS_NOTIFY
#define LBS_NOTIFY 0x0001L
#endif
#ifndef LBS_SORT
#define LBS_SORT 0x0002L
#endif
#ifndef LBS_NOREDRAW
#define LBS_NOREDRAW 0x0004L
#endif
#ifndef LBS_MULTIPLESEL
#define LBS_MULTIPLESEL 0x0008L
#endif
#ifndef LBS_OWNERDRAWFIXED
#define LBS_OWNERDRAWFIXED 0x0010L
#endif
#ifndef LBS_OWNERDRAWVARIABLE
#define LBS_OWNERDRAWVARIABLE 0x0020L
#endif
#ifndef LBS_HASSTRINGS
#define LBS_HASSTRINGS 0x0040L
#endif
#ifndef LBS_USETABSTOPS
#define LBS_USETABSTOPS 0x0080L
#endif
#ifndef LBS_NOINTEGRALHEIGHT
#define LBS_NOINTEGRALHEIGHT 0x0100L
#endif
#ifndef LBS_MULTICOLUMN
#define LBS_MULTICOLUMN 0x0200L
#endif
#ifndef LBS_WANTKEYBOARDINPUT
#define LBS_WANTKEYBOARDINPUT 0x0400L
#endif
#ifndef LBS_EXTENDEDSEL
#define LBS_EXTENDEDSEL 0x0800L
#endif
#ifndef LBS_DISABLENOSCROLL
#define LBS_DISABLENOSCROLL 0x1000L
#endif
#ifndef LBS_STANDARD
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#endif

/* combo boxes */
#ifndef CBS_SIMPLE
#define CBS_SIMPLE 0x0001L
#endif
#ifndef CBS_DROPDOWN
#define CBS_DROPDOWN 0x0002L
#endif
#ifndef CBS_DROPDOWNLIST
#define CBS_DROPDOWNLIST 0x0003L
#endif
#ifndef CBS_OWNERDRAWFIXED
#define CBS_OWNERDRAWFIXED 0x0010L
#endif
#ifndef CBS_OWNERDRAWVARIABLE
#define CBS_OWNERDRAWVARIABLE 0x0020L
#endif
#ifndef CBS_AUTOHSCROLL
#define CBS_AUTOHSCROLL 0x0040L
#endif
#ifndef CBS_SORT
#define CBS_SORT 0x0100L
#endif
#ifndef CBS_HASSTRINGS
#define CBS_HASSTRINGS 0x0200L
#endif
#ifndef CBS_NOINTEGRALHEIGHT
#define CBS_NOINTEGRALHEIGHT 0x0400L
#endif
#ifndef CBS_DISABLENOSCROLL
#define CBS_DISABLENOSCROLL 0x0800L
#endif

/* dialog answers */
#ifndef IDOK
#define IDOK 1
#endif
#ifndef IDCANCEL
#define IDCANCEL 2
#endif
#ifndef IDABORT
#define IDABORT 3
#endif
#ifndef IDRETRY
#define IDRETRY 4
#endif
#ifndef IDIGNORE
#define IDIGNORE 5
#endif
#ifndef IDYES
#define IDYES 6
#endif
#ifndef IDNO
#define IDNO 7
#endif
#ifndef IDHELP
#define IDHELP 9
#endif
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#endif /* RC_INVOKED */
#endif
