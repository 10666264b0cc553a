/* The platform's basic types, as every layer above the system layer sees them.
 * 32-bit quantities stay 32-bit; handles and message parameters are pointer-sized. */
#ifndef TOLVEN_WIN32_WINDEF_H
#define TOLVEN_WIN32_WINDEF_H

#include <stddef.h>
#include <stdint.h>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define CDECL
#define __cdecl
#define __stdcall

#ifdef __cplusplus
#define TOLVEN_EXTERN_C extern "C"
#else
#define TOLVEN_EXTERN_C extern
#endif
#define TOLVEN_EXPORT __attribute__((visibility("default")))
#define TOLVEN_API TOLVEN_EXTERN_C TOLVEN_EXPORT
/* For the few calls whose whole cost is close to the jump through a caller's procedure linkage
 * table (a hash lookup, a string's allocation and release): callers built position
 * independent bind them at load time and call them through their global offset table. */
#if defined(__has_attribute)
#if __has_attribute(noplt)
#define TOLVEN_NOPLT __attribute__((noplt))
#endif
#endif
#ifndef TOLVEN_NOPLT
#define TOLVEN_NOPLT
#endif

typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef float FLOAT;
typedef void VOID;
typedef uint16_t WCHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef LONG HRESULT;
typedef DWORD COLORREF;
typedef WORD ATOM;

typedef char *LPSTR, *PSTR;
typedef const char *LPCSTR, *PCSTR;
typedef LPSTR LPTSTR;
typedef LPCSTR LPCTSTR;
typedef char TCHAR;
typedef void *LPVOID, *PVOID;
typedef const void *LPCVOID;
typedef BOOL *LPBOOL, *PBOOL;
typedef BYTE *LPBYTE, *PBYTE;
typedef const BYTE *LPCBYTE;
typedef WORD *LPWORD;
typedef DWORD *LPDWORD, *PDWORD;
typedef LONG *LPLONG, *PLONG;
typedef UINT *LPUINT;
typedef INT *LPINT;

typedef void *HANDLE;
typedef HANDLE *LPHANDLE, *PHANDLE;
#define TOLVEN_DECLARE_HANDLE(name) \
  struct name##__;                  \
  typedef struct name##__ *name
TOLVEN_DECLARE_HANDLE(HKEY);
TOLVEN_DECLARE_HANDLE(HINSTANCE);
TOLVEN_DECLARE_HANDLE(HWND);
TOLVEN_DECLARE_HANDLE(HMENU);
TOLVEN_DECLARE_HANDLE(HDC);
TOLVEN_DECLARE_HANDLE(HGDIOBJ);
TOLVEN_DECLARE_HANDLE(HBITMAP);
TOLVEN_DECLARE_HANDLE(HPALETTE);
TOLVEN_DECLARE_HANDLE(HBRUSH);
TOLVEN_DECLARE_HANDLE(HPEN);
TOLVEN_DECLARE_HANDLE(HFONT);
TOLVEN_DECLARE_HANDLE(HICON);
TOLVEN_DECLARE_HANDLE(HCURSOR);
TOLVEN_DECLARE_HANDLE(HRSRC);
TOLVEN_DECLARE_HANDLE(HGLOBAL);
TOLVEN_DECLARE_HANDLE(HACCEL);
typedef HINSTANCE HMODULE;
typedef HKEY *PHKEY;
/* A generic function address: converts to any other function type without a cast warning. */
typedef void (*FARPROC)(void);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif
#define MAX_PATH 260
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

/* Resource and ordinal names: an integer identifier travels in the pointer itself. */
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA

#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
#define MAKELONG(a, b) \
  ((LONG)(((WORD)((DWORD_PTR)(a)&0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b)&0xffff))) << 16))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | ((WORD)((BYTE)(b))) << 8))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
#define RGB(r, g, b) \
  ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

typedef struct tagPOINT {
  LONG x, y;
} POINT, *PPOINT, *LPPOINT;
typedef struct tagSIZE {
  LONG cx, cy;
} SIZE, *PSIZE, *LPSIZE;
typedef struct tagRECT {
  LONG left, top, right, bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT *LPCRECT;

typedef struct _FILETIME {
  DWORD dwLowDateTime, dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;
typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

#endif
