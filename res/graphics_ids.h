/* Identifiers and the few window styles the graphics resources use.  The styles are defined
 * here only when the resource compiler has not seen them from a platform header already. */
#ifndef TOLVEN_RES_GRAPHICS_IDS_H
#define TOLVEN_RES_GRAPHICS_IDS_H

/* The splash picture is the dialog's cancel button: a click on it closes the splash. */
#define IDC_SPLASH_PICTURE 2

#ifdef RC_INVOKED
#ifndef WS_POPUP
#define WS_POPUP 0x80000000L
#endif
#ifndef WS_VISIBLE
#define WS_VISIBLE 0x10000000L
#endif
#ifndef DS_SETFONT
#define DS_SETFONT 0x40L
#endif
#ifndef BS_OWNERDRAW
#define BS_OWNERDRAW 0x0000000BL
#endif
#endif

#endif
