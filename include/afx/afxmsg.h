/* Window messages, styles, control messages and notifications, and the plain window, menu
 * and drawing functions of the framework layer. */
#ifndef TOLVEN_AFX_AFXMSG_H
#define TOLVEN_AFX_AFXMSG_H

#include <win32/windows.h>

/* ---- window messages ---- */
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
/* wParam FALSE stops a window from redrawing and TRUE lets it redraw again. Switching it back on
   does not by itself repaint what changed meanwhile, so a bulk update ends with InvalidateRect. */
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_ERASEBKGND 0x0014
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_MDIACTIVATE 0x0222
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTEISCHANGING 0x0310
#define WM_PALETTECHANGED 0x0311
/* Values from here up to 0x7FFF belong to the window class that receives them, so the same number
   means different things to different windows. DM_GETDEFID and DM_SETDEFID below are 0x0400 and
   0x0401, and only a dialog reads them that way. */
#define WM_USER 0x0400
/* framework-private messages */
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
/* The private messages lie below WM_USER, so they cannot collide with the WM_USER + n messages
   that a control or dialog defines for itself. */
#define WM_KICKIDLE 0x036A

/* WM_ACTIVATE states */
#define WA_INACTIVE 0
#define WA_ACTIVE 1
/* Both active states are nonzero, so a handler that only asks whether the window gained activation
   compares the low word of wParam with WA_INACTIVE. The high word tells whether the window is
   minimized, so the whole wParam must not be compared. */
#define WA_CLICKACTIVE 2

/* WM_SIZE kinds */
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

/* WM_SYSCOMMAND: the low four bits of a command are the system's; a program's own commands in
 * the window menu lie below 0xF000. */
#define SC_CLOSE 0xF060

/* ---- window styles ---- */
#define WS_OVERLAPPED 0x00000000L
/* This is the top bit of the 32-bit style, so a LONG that holds it is negative. Test styles with a
   mask, not with a comparison such as greater than zero. */
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
/* A caption is WS_BORDER and WS_DLGFRAME together: 0x00800000 | 0x00400000 = 0x00C00000. A plain
   nonzero test is also true for a window that has just a border, so compare (style & WS_CAPTION)
   with WS_CAPTION. */
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
/* WS_GROUP and WS_TABSTOP have the same bits as WS_MINIMIZEBOX and WS_MAXIMIZEBOX below. The
   meaning depends on the window: controls in a dialog read them as group and tab stop, windows
   with a title bar as the two boxes. */
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
/* The parts add up to 0x00CF0000. WS_OVERLAPPED is zero and cannot be tested for as a bit; a
   window is overlapped when it has neither WS_POPUP nor WS_CHILD. */
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
/* The extended styles are a separate word with its own bit meanings: WS_EX_STATICEDGE has the same
   value as WS_GROUP. Put them in dwExStyle or read them with GWL_EXSTYLE, and do not mix them into
   the ordinary style. */
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
/* The cast turns the value into the smallest int, -2147483648, which no real coordinate uses. It
   can therefore stand in the position or size of a new window for a choice left to the system. */
#define CW_USEDEFAULT ((int)0x80000000)

/* dialog styles */
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_LOCALEDIT 0x20L
/* This bit changes the layout of a dialog template as well as its look. With it, a point size and
   a face name follow the title, so a reader that ignores the bit looks for the first item at the
   wrong offset. */
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x400L
#define DS_CENTER 0x800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
/* Two bits, 0x40 | 0x08 = 0x48. A test for it has to compare the masked value with DS_SHELLFONT,
   since DS_SETFONT alone also gives a nonzero result. */
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

/* button styles, messages, notifications */
#define BS_PUSHBUTTON 0x00L
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define BS_RADIOBUTTON 0x04L
#define BS_3STATE 0x05L
#define BS_AUTO3STATE 0x06L
#define BS_GROUPBOX 0x07L
#define BS_USERBUTTON 0x08L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_OWNERDRAW 0x0BL
/* The button kinds above are numbers in the low four bits, not flags. BS_AUTORADIOBUTTON is 9,
   which also contains the bits of BS_USERBUTTON (8) and BS_DEFPUSHBUTTON (1), so mask the style
   with this and compare for equality. */
#define BS_TYPEMASK 0x0FL
#define BS_LEFTTEXT 0x20L
/* Without this style a button sends BN_CLICKED but not the focus notifications BN_SETFOCUS and
   BN_KILLFOCUS. */
#define BS_NOTIFY 0x4000L
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
/* The answer combines the check state in the low two bits with BST_PUSHED and BST_FOCUS. A checked
   button that has the focus gives 0x0009, so mask before comparing; BM_GETCHECK gives the check
   state alone. */
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
/* Notification codes are numbered per control class: 0 is a click here and in STN_CLICKED, and 1
   is a changed selection in list and combo boxes. A WM_COMMAND from a menu has 0 in the same
   place, so identify the sender before reading the code. */
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

/* static styles */
#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L
#define SS_BLACKRECT 0x04L
#define SS_GRAYRECT 0x05L
#define SS_WHITERECT 0x06L
#define SS_BLACKFRAME 0x07L
#define SS_GRAYFRAME 0x08L
#define SS_WHITEFRAME 0x09L
#define SS_SIMPLE 0x0BL
#define SS_LEFTNOWORDWRAP 0x0CL
#define SS_BITMAP 0x0EL
#define SS_ETCHEDHORZ 0x10L
#define SS_ETCHEDVERT 0x11L
#define SS_ETCHEDFRAME 0x12L
/* As with buttons, the static kinds are numbers and need this mask. A sunken, non-wrapping text
   has the style 0x100C, and 0x100C & 0x1F = 0x0C is SS_LEFTNOWORDWRAP. */
#define SS_TYPEMASK 0x1FL
/* Without it an ampersand in the text is taken as the mark of an access key and not shown, which
   garbles texts such as file names that contain one. */
#define SS_NOPREFIX 0x80L
/* A static control reports STN_CLICKED only when it has this style. */
#define SS_NOTIFY 0x100L
#define SS_SUNKEN 0x1000L
#define STN_CLICKED 0

/* edit styles, messages, notifications */
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define EM_GETSEL 0x00B0
/* wParam is the start and lParam the end of the selection. Start 0 with end -1 selects the whole
   text, and start -1 removes the selection. */
#define EM_SETSEL 0x00B1
#define EM_REPLACESEL 0x00C2
/* The limit holds for what the user types or pastes. Text set by the program may be longer, so a
   reader of the control must still size its buffer by the actual length. */
#define EM_LIMITTEXT 0x00C5
#define EM_SETREADONLY 0x00CF
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
/* Comes after the control has shown the change, while EN_UPDATE comes before. Setting the text of
   a single-line edit control from the program raises it too, so a handler that sets the same text
   needs a guard against calling itself. */
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400

/* list box styles, messages, results, notifications */
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
/* An owner-drawn list without this style keeps no text. The lParam of LB_ADDSTRING is then stored
   as the line's item data, and LB_GETTEXT gives back that value instead of characters. */
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
/* Combines list box bits with general window bits and comes to 0x00A00003. LBS_NOTIFY is part of
   it, and without that bit the parent does not get LBN_SELCHANGE and LBN_DBLCLK. */
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#define LB_ADDSTRING 0x0180
/* Puts the line at the given index even in a list with LBS_SORT, so mixing it with LB_ADDSTRING
   can break the sort order. Index -1 adds at the end. */
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
/* For single-selection lists; multiple-selection lists use LB_SETSEL. Index -1 clears the
   selection and returns LB_ERR although nothing failed. The program's own change raises no
   LBN_SELCHANGE, so dependent controls must be updated by hand. */
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
/* The message carries no buffer size. Ask LB_GETTEXTLEN first and provide one character more for
   the terminator; a result of LB_ERR there means that the line does not exist. */
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_DIR 0x018D
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_GETHORIZONTALEXTENT 0x0193
#define LB_SETHORIZONTALEXTENT 0x0194
#define LB_SETCOLUMNWIDTH 0x0195
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_OKAY 0
/* The failure value is negative and so differs from the indexes, which start at 0. It must be
   tested before the result is used as an index. For LB_GETITEMDATA it is ambiguous when -1 is
   itself stored as data. */
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

/* LB_DIR / CB_DIR attributes */
#define DDL_READWRITE 0x0000
#define DDL_READONLY 0x0001
#define DDL_HIDDEN 0x0002
#define DDL_SYSTEM 0x0004
#define DDL_DIRECTORY 0x0010
#define DDL_ARCHIVE 0x0020
#define DDL_DRIVES 0x4000
/* Without this bit the attributes add to the ordinary files: DDL_DIRECTORY alone lists files and
   directories. With it, only entries with the given attributes are listed, so 0x8010 gives the
   directories alone. */
#define DDL_EXCLUSIVE 0x8000

/* combo box styles, messages, results, notifications */
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
/* The three combo box kinds are the numbers 1 to 3 in the low two bits. CBS_DROPDOWNLIST contains
   the bits of both others, so mask with 3 and compare for equality. */
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L
/* Combo box messages have their own numbers and cannot be swapped with the LB_ ones, although the
   arguments and results follow the same pattern. */
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_DIR 0x0145
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_FINDSTRINGEXACT 0x0158
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
/* The focus codes are 3 and 4 here but 4 and 5 for list boxes. A handler shared by both kinds of
   control would take a combo box losing the focus for a list box gaining it. */
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

/* dialog manager */
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
/* The high word of a DM_GETDEFID answer when the dialog has a default button; the low word is then
   its id. For id 1 the answer is 0x534B0001, and a zero answer means that there is none. */
#define DC_HASDEFID 0x534B

/* Dialog answers, message-box flags and show commands come from the system layer
 * (win32/winuser.h); this one is the framework's. */
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

/* SetWindowPos */
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
/* Most of these flags switch something off. With no flags, SetWindowPos moves, sizes, restacks and
   activates the window, so a caller that wants just one of these has to exclude the others. */
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
/* These four are markers for the hWndInsertAfter argument, not windows, and must not be passed to
   functions that expect a real handle. HWND_TOP is null, so a lookup that failed would act as a
   request for the top. */
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

/* window placement flags */
#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002

/* GetWindowLong */
#define GWL_STYLE (-16)
/* The negative indexes select the system's own values of a window. */
#define GWL_EXSTYLE (-20)
#define GWL_ID (-12)

/* system metrics */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CXFRAME 32
#define SM_CYFRAME 33

/* menus */
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
/* MF_BYCOMMAND is zero and therefore the default: a menu position passed without this flag is
   looked up as a command id. Positions count from 0 and shift when an item before them is inserted
   or removed. */
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
/* Zero, like MF_UNCHECKED and MF_STRING, so it cannot be tested as a bit. An item is enabled when
   both MF_GRAYED and MF_DISABLED are clear. */
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_STRING 0x00000000L
/* With this flag the id argument of AppendMenuA, InsertMenuA and ModifyMenuA is the handle of the
   submenu. That is why the argument is a UINT_PTR and must not be narrowed to 16 or 32 bits. */
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
/* Marks the last item of a level in a menu template. It has the value of MF_CHANGE, so the two are
   told apart only by where they are used. */
#define MF_END 0x00000080L
#define MFT_STRING MF_STRING
#define MFT_SEPARATOR MF_SEPARATOR

/* owner drawing */
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020

/* help commands */
#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
#define HELP_INDEX 0x0003L
/* The same value as HELP_INDEX, and HELP_SETCONTENTS equals HELP_SETINDEX. A switch that lists
   both names of a pair would not compile. */
#define HELP_CONTENTS 0x0003L
#define HELP_HELPONHELP 0x0004L
#define HELP_SETINDEX 0x0005L
#define HELP_SETCONTENTS 0x0005L
#define HELP_CONTEXTPOPUP 0x0008L
#define HELP_FORCEFILE 0x0009L
#define HELP_KEY 0x0101L
#define HELP_COMMAND 0x0102L
#define HELP_PARTIALKEY 0x0105L
#define HELP_FINDER 0x000BL

/* common framework command ids */
#define ID_HELP 0xE146
#define ID_CONTEXT_HELP 0xE145
#define ID_DEFAULT_HELP 0xE147
#define ID_APP_EXIT 0xE141
#define ID_APP_ABOUT 0xE140
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_CLOSE 0xE102
#define ID_WINDOW_CASCADE 0xE132
#define ID_WINDOW_TILE_HORZ 0xE133
/* Added to a command id to form its help context, so that commands and resources with the same id
   have different topics. ID_APP_ABOUT becomes 0x10000 + 0xE140 = 0x1E140, while a dialog with that
   id would be 0x2E140. */
#define HID_BASE_COMMAND 0x00010000UL
#define HID_BASE_RESOURCE 0x00020000UL
#define AFX_IDW_PANE_FIRST 0xE900

/* virtual keys */
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_F1 0x70
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
/* The function keys are consecutive, 0x70 to 0x7B, so key - VK_F1 + 1 gives the number: 0x7B -
   0x70 + 1 = 12. */
#define VK_F12 0x7B
/* letters and digits are their upper-case ASCII codes */

/* clipboard formats */
#define CF_TEXT 1

/* GDI */
#define DIB_RGB_COLORS 0
/* The colour table then holds 16-bit indexes into the palette selected in the device context, not
   RGBQUAD values. The table is half as large, which matters when the start of the pixels is
   computed. */
#define DIB_PAL_COLORS 1
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
#define MM_TEXT 1
#define TRANSPARENT 1
#define OPAQUE 2
#define DEFAULT_PALETTE 15
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define BLACK_PEN 7
#define RASTERCAPS 38
/* A bit in the answer of GetDeviceCaps for RASTERCAPS. SIZEPALETTE and NUMRESERVED have a meaning
   only on a device that reports it. */
#define RC_PALETTE 0x0100
#define BITSPIXEL 12
#define SIZEPALETTE 104
#define NUMRESERVED 106
/* An RGB colour has a zero high byte, so no such colour equals this value and it can mean failure
   or no colour. */
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR (0xFFFFFFFFL)

#ifdef __cplusplus
extern "C" {
#endif

/* ---- structures ---- */
typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;

typedef struct tagCREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  /* For a child window this carries the control's id instead of a menu handle. */
  HMENU hMenu;
  HWND hwndParent;
  /* Height comes before width and y before x, the reverse of the usual argument order. A
     positional initializer written as x, y, width, height would compile and fill every one of the
     four wrongly. */
  int cy, cx, y, x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA, CREATESTRUCT, *LPCREATESTRUCTA, *LPCREATESTRUCT;

typedef struct tagWINDOWPLACEMENT {
  /* Set it to sizeof(WINDOWPLACEMENT) before either placement call; the system uses it to
     recognise the structure. */
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  /* The place of the window when it is neither minimized nor maximized. It is kept in those states
     too, which makes it the rectangle to save, where GetWindowRect would give the current one. */
  RECT rcNormalPosition;
} WINDOWPLACEMENT, *PWINDOWPLACEMENT, *LPWINDOWPLACEMENT;

typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  /* The line's index in a list or combo box, and the command id for a menu item. An empty list box
     asks for its focus mark with (UINT)-1, so check this before fetching the line's text or data. */
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  /* For a menu item this holds the menu's handle, so look at CtlType before using it as a window. */
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *PDRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  /* Nonzero when the background has not been erased, so the painting code has to fill it itself. */
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagPALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  /* The array has a variable length, and the declared size covers one entry. Allocate
     sizeof(LOGPALETTE) plus (n - 1) entries: for 256 colours 8 + 255 * 4 = 1028 bytes, with
     palNumEntries set to 256. */
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

typedef struct tagRGBQUAD {
  /* Blue comes first here but red comes first in PALETTEENTRY. Converting a bitmap's colour table
     to a palette must go field by field; a block copy would swap red and blue. */
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
} RGBQUAD, *LPRGBQUAD;

#pragma pack(push, 2)
/* Packing to two bytes gives the 14 bytes of the file format. With natural alignment two bytes of
   padding would follow bfType, and each later field would be read from the wrong place. */
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1, bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  /* A positive height means that the rows are stored from the bottom up, a negative one from the
     top down. Take the absolute value for sizes. */
  LONG biHeight;
  WORD biPlanes;
  /* Each uncompressed row is padded to a multiple of four bytes: ((width * bits + 31) / 32) * 4. A
     row of 5 pixels at 24 bits gives (120 + 31) / 32 = 4, so 16 bytes although the pixels need 15. */
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  /* Zero stands for the full table at up to 8 bits per pixel, so an 8-bit bitmap with 0 here has
     256 entries. Code that finds the pixels behind the table must handle this case. */
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

typedef struct tagTEXTMETRICA {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading;
  LONG tmAveCharWidth, tmMaxCharWidth, tmWeight, tmOverhang;
  LONG tmDigitizedAspectX, tmDigitizedAspectY;
  BYTE tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
  BYTE tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
} TEXTMETRICA, TEXTMETRIC, *LPTEXTMETRICA, *LPTEXTMETRIC;

/* dialog templates as they are stored in resources (DIALOG; DIALOGEX starts with 1, 0xFFFF) */
#pragma pack(push, 2)
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  /* Dialog units, which depend on the dialog's font, not pixels; MapDialogRect converts them. The
     packing keeps this header at 18 bytes, where natural alignment would round it up to 20 and
     misplace what follows. */
  short x, y, cx, cy;
} DLGTEMPLATE, *LPDLGTEMPLATE;
typedef const DLGTEMPLATE *LPCDLGTEMPLATE;
/* The fixed part of one control, 18 bytes when packed. Its class, text and creation data follow
   with variable length, and each item starts on a four-byte boundary, so items cannot be indexed
   as an array. */
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  short x, y, cx, cy;
  WORD id;
} DLGITEMTEMPLATE, *LPDLGITEMTEMPLATE;
#pragma pack(pop)

typedef void(CALLBACK *TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

/* ---- window functions ---- */
TOLVEN_API LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
/* Returns before the message is handled. A pointer to a local variable in wParam or lParam would
   no longer be valid by then; SendMessageA waits for the result and may carry one. */
TOLVEN_API BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
TOLVEN_API LRESULT SendDlgItemMessageA(HWND hDlg, int nID, UINT msg, WPARAM wParam, LPARAM lParam);
TOLVEN_API BOOL IsWindow(HWND hWnd);
TOLVEN_API BOOL DestroyWindow(HWND hWnd);
TOLVEN_API HWND GetDlgItem(HWND hDlg, int nID);
TOLVEN_API int GetDlgCtrlID(HWND hWnd);
TOLVEN_API HWND GetParent(HWND hWnd);
TOLVEN_API BOOL IsChild(HWND hWndParent, HWND hWnd);
TOLVEN_API HWND GetDesktopWindow(void);
TOLVEN_API HWND GetActiveWindow(void);
TOLVEN_API HWND SetFocus(HWND hWnd);
TOLVEN_API HWND GetFocus(void);
TOLVEN_API BOOL SetWindowTextA(HWND hWnd, LPCSTR text);
/* nMax counts the terminator: with 10 at most 9 characters are copied and a longer text is cut.
   The result is the number copied without the terminator. */
TOLVEN_API int GetWindowTextA(HWND hWnd, LPSTR buf, int nMax);
TOLVEN_API int GetWindowTextLengthA(HWND hWnd);
/* A window's tip, shown when the pointer rests on it; an empty or null text takes it away.
 * The getter copies it like GetWindowTextA. */
TOLVEN_API BOOL tolvenSetToolTip(HWND hWnd, LPCSTR text);
TOLVEN_API int tolvenGetToolTip(HWND hWnd, LPSTR buf, int nMax);
TOLVEN_API BOOL SetDlgItemTextA(HWND hDlg, int nID, LPCSTR text);
TOLVEN_API UINT GetDlgItemTextA(HWND hDlg, int nID, LPSTR buf, int nMax);
/* The result tells whether the window was disabled before the call, not whether the call
   succeeded. ShowWindow likewise returns the earlier visibility. */
TOLVEN_API BOOL EnableWindow(HWND hWnd, BOOL bEnable);
TOLVEN_API BOOL IsWindowEnabled(HWND hWnd);
TOLVEN_API BOOL ShowWindow(HWND hWnd, int nCmdShow);
TOLVEN_API BOOL IsWindowVisible(HWND hWnd);
TOLVEN_API BOOL IsIconic(HWND hWnd);
TOLVEN_API BOOL IsZoomed(HWND hWnd);
TOLVEN_API LONG GetWindowLongA(HWND hWnd, int nIndex);
TOLVEN_API BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy,
                             UINT flags);
TOLVEN_API BOOL MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL bRepaint);
TOLVEN_API BOOL GetWindowRect(HWND hWnd, LPRECT rect);
TOLVEN_API BOOL GetClientRect(HWND hWnd, LPRECT rect);
TOLVEN_API BOOL ClientToScreen(HWND hWnd, LPPOINT pt);
TOLVEN_API BOOL ScreenToClient(HWND hWnd, LPPOINT pt);
/* Only marks the area, null meaning the whole client area; the painting comes later with WM_PAINT.
   UpdateWindow forces it at once when something is marked. */
TOLVEN_API BOOL InvalidateRect(HWND hWnd, LPCRECT rect, BOOL bErase);
TOLVEN_API BOOL UpdateWindow(HWND hWnd);
TOLVEN_API BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT *wp);
TOLVEN_API BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT *wp);
/* Using an id that already runs for the same window replaces that timer. With a null proc the
   ticks arrive as WM_TIMER messages. */
TOLVEN_API UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC proc);
TOLVEN_API BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent);
TOLVEN_API BOOL CheckDlgButton(HWND hDlg, int nID, UINT uCheck);
TOLVEN_API UINT IsDlgButtonChecked(HWND hDlg, int nID);
TOLVEN_API BOOL CheckRadioButton(HWND hDlg, int nIDFirst, int nIDLast, int nIDCheck);
TOLVEN_API BOOL MapDialogRect(HWND hDlg, LPRECT rect);
/* Ends a modal dialog and hands nResult to whoever started it. The dialog closes after the calling
   handler has returned, so the handler's remaining code still runs. */
TOLVEN_API BOOL EndDialog(HWND hDlg, INT_PTR nResult);
TOLVEN_API int GetSystemMetrics(int nIndex);
TOLVEN_API BOOL WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);
/* The state of a key while a key message is handled: the high bit set when it is down.  Only
   the modifier keys (VK_SHIFT, VK_CONTROL, VK_MENU) are known. */
TOLVEN_API SHORT GetKeyState(int nVirtKey);

/* ---- clipboard ----
   The text format only.  SetClipboardData takes over the memory (GlobalAlloc), which the
   clipboard frees at the next EmptyClipboard; the memory GetClipboardData gives belongs to
   the clipboard and stays valid until the clipboard is next emptied, read or closed. */
TOLVEN_API BOOL OpenClipboard(HWND hWndNewOwner);
TOLVEN_API BOOL CloseClipboard(void);
TOLVEN_API BOOL EmptyClipboard(void);
TOLVEN_API HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
TOLVEN_API HANDLE GetClipboardData(UINT uFormat);
TOLVEN_API BOOL IsClipboardFormatAvailable(UINT format);

/* ---- presenter extras ---- */
/* The colour of one line's text in a list box (CLR_INVALID: the list's own text colour
   again); FALSE for a window that is not a list box or a line that does not exist. */
TOLVEN_API BOOL tolvenListBoxSetItemColor(HWND hList, int index, COLORREF color);
/* Adds a line as LB_ADDSTRING does (at the end, or where it sorts in a sorted list), drawn in
   the colour (CLR_INVALID: the list's own); its index, or LB_ERR for a window that is not a
   list box.  Cheaper than adding the line and then setting its colour. */
TOLVEN_API int tolvenListBoxAddColoredString(HWND hList, LPCSTR text, COLORREF color);
/* The colour set for a line, CLR_INVALID when none was set or there is no such line. */
TOLVEN_API COLORREF tolvenListBoxGetItemColor(HWND hList, int index);
/* The background the list's lines are drawn on, CLR_INVALID for a window that is not a
   list box. */
TOLVEN_API COLORREF tolvenListBoxGetBkColor(HWND hList);
/* The name of the display platform the windows are shown on ("xcb", "wayland",
   "offscreen", ...); empty before the first window. */
TOLVEN_API LPCSTR tolvenDisplayPlatform(void);

/* ---- menus ---- */
TOLVEN_API HMENU CreateMenu(void);
TOLVEN_API HMENU CreatePopupMenu(void);
TOLVEN_API BOOL DestroyMenu(HMENU hMenu);
TOLVEN_API BOOL IsMenu(HMENU hMenu);
TOLVEN_API HMENU GetMenu(HWND hWnd);
TOLVEN_API BOOL SetMenu(HWND hWnd, HMENU hMenu);
TOLVEN_API BOOL DrawMenuBar(HWND hWnd);
TOLVEN_API HMENU GetSubMenu(HMENU hMenu, int nPos);
TOLVEN_API int GetMenuItemCount(HMENU hMenu);
TOLVEN_API UINT GetMenuItemID(HMENU hMenu, int nPos);
/* A missing item gives (UINT)-1, which has all bits set and would look checked and grayed; test
   for it first. For a submenu the low byte holds the flags and the high byte the number of its
   items. */
TOLVEN_API UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
TOLVEN_API int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR buf, int nMax, UINT uFlag);
TOLVEN_API BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
/* A top-level window's window menu (Alt+Space), made with its Close item at the first call;
 * bRevert drops what was added and gives null.  Its commands come as WM_SYSCOMMAND. */
TOLVEN_API HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);
TOLVEN_API BOOL InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                            LPCSTR lpNewItem);
TOLVEN_API BOOL ModifyMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                            LPCSTR lpNewItem);
TOLVEN_API BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
/* Detaches a submenu and leaves it alive for reuse, whereas DeleteMenu destroys it with the item.
   After this call the caller has to keep or destroy the submenu. */
TOLVEN_API BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
TOLVEN_API UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
TOLVEN_API DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
TOLVEN_API HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);

/* ---- drawing ---- */
TOLVEN_API HDC GetDC(HWND hWnd);
TOLVEN_API HDC GetWindowDC(HWND hWnd);
/* Pairs with GetDC and GetWindowDC. A context from BeginPaint is given back with EndPaint instead. */
TOLVEN_API int ReleaseDC(HWND hWnd, HDC hDC);
/* Marks the window's invalid area as painted. A WM_PAINT handler that skips it keeps getting the
   message, since the area stays invalid. EndPaint takes the same structure. */
TOLVEN_API HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT ps);
TOLVEN_API BOOL EndPaint(HWND hWnd, const PAINTSTRUCT *ps);
TOLVEN_API BOOL GetTextExtentPointA(HDC hDC, LPCSTR text, int len, LPSIZE size);
TOLVEN_API BOOL GetTextExtentPoint32A(HDC hDC, LPCSTR text, int len, LPSIZE size);
TOLVEN_API BOOL GetTextMetricsA(HDC hDC, LPTEXTMETRICA tm);
TOLVEN_API BOOL TextOutA(HDC hDC, int x, int y, LPCSTR text, int len);
TOLVEN_API BOOL LPtoDP(HDC hDC, LPPOINT pts, int count);
TOLVEN_API BOOL DPtoLP(HDC hDC, LPPOINT pts, int count);
TOLVEN_API int SetDIBitsToDevice(HDC hDC, int xDest, int yDest, DWORD w, DWORD h, int xSrc,
                                 int ySrc, UINT uStartScan, UINT cScanLines, const void *bits,
                                 const BITMAPINFO *bmi, UINT colorUse);
TOLVEN_API COLORREF GetPixel(HDC hDC, int x, int y);
TOLVEN_API COLORREF SetPixel(HDC hDC, int x, int y, COLORREF color);
TOLVEN_API BOOL FillRectColor(HDC hDC, LPCRECT rect, COLORREF color);
TOLVEN_API int GetDeviceCaps(HDC hDC, int index);
TOLVEN_API HPALETTE CreatePalette(const LOGPALETTE *lplgpl);
/* Returns the palette selected before. Put that one back before deleting the new palette, as an
   object should not be deleted while selected. RealizePalette then has to be called for the new
   colours to take effect. */
TOLVEN_API HPALETTE SelectPalette(HDC hDC, HPALETTE hPal, BOOL bForceBackground);
TOLVEN_API UINT RealizePalette(HDC hDC);
TOLVEN_API BOOL UnrealizeObject(HGDIOBJ hObj);
TOLVEN_API UINT GetPaletteEntries(HPALETTE hPal, UINT iStart, UINT n, LPPALETTEENTRY entries);
TOLVEN_API BOOL DeleteObject(HGDIOBJ hObj);
TOLVEN_API HGDIOBJ GetStockObject(int i);

#ifdef __cplusplus
}
#endif

/* The ANSI names, as the framework's sources spell them. */
#define SendMessage SendMessageA
/* These are text replacements and rename class members too: a method declared as SetWindowText
   becomes SetWindowTextA. Declarations and calls agree only when both are compiled with these
   macros in force. */
#define PostMessage PostMessageA
#define SendDlgItemMessage SendDlgItemMessageA
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA
#define SetDlgItemText SetDlgItemTextA
#define GetDlgItemText GetDlgItemTextA
#define GetWindowLong GetWindowLongA
#define WinHelp WinHelpA
#define GetMenuString GetMenuStringA
#define AppendMenu AppendMenuA
#define InsertMenu InsertMenuA
#define ModifyMenu ModifyMenuA
#define LoadMenu LoadMenuA
#define GetTextExtentPoint GetTextExtentPointA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextMetrics GetTextMetricsA
#define TextOut TextOutA
#define LoadBitmap LoadBitmapA

#endif
