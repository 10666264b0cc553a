/* Resources carried by a module: the compiled resource image embedded in the module file,
 * looked up by type and name (a text or an integer identifier), and string tables. */
#ifndef TOLVEN_WIN32_WINRES_H
#define TOLVEN_WIN32_WINRES_H

#include "windef.h"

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

#endif /* RC_INVOKED */
#endif
