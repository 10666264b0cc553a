/* The system layer's kernel services: last-error values and their texts, the environment,
 * the drive-mapped file system, the reported platform version, the console test, modules and
 * processes.
 *
 * Paths are taken and given in the platform's form (drive letter, colon, backslashes); the
 * drive table maps each drive to a host directory (C: is / unless TOLVEN_DRIVES says more,
 * e.g. "D=/data;E=/tmp/e"), and each drive keeps its own current directory. */
#ifndef TOLVEN_WIN32_WINBASE_H
#define TOLVEN_WIN32_WINBASE_H

#include <stdarg.h>

#include "windef.h"
#include "winerror.h"

/* ---- last error and system message texts ---- */

TOLVEN_API DWORD GetLastError(void);
TOLVEN_API void SetLastError(DWORD code);

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SUBLANG_ENGLISH_US 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid)&0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)

/* Texts of the system's own codes are the platform's usual English ones, ending in "\r\n".
 * Inserts are %1 ... %99, each optionally with a printf format as %1!d!; with
 * FORMAT_MESSAGE_ARGUMENT_ARRAY the arguments are a DWORD_PTR array, otherwise a va_list *.
 * Languages other than neutral and English give ERROR_RESOURCE_LANG_NOT_FOUND. */
TOLVEN_API DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                                LPSTR buffer, DWORD size, va_list *arguments);
#define FormatMessage FormatMessageA

/* ---- local and global memory ---- */

/* Blocks never move here: a handle is the block's address, for fixed and movable blocks
 * alike, and locking gives that address back.  Freeing gives NULL, or the handle itself with
 * ERROR_INVALID_HANDLE when it is no live block. */
typedef HANDLE HLOCAL;
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
TOLVEN_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
TOLVEN_API HLOCAL LocalFree(HLOCAL mem);

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
TOLVEN_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
TOLVEN_API LPVOID GlobalLock(HGLOBAL mem);
/* TRUE while the block stays locked; FALSE with NO_ERROR once it is unlocked. */
TOLVEN_API BOOL GlobalUnlock(HGLOBAL mem);
TOLVEN_API SIZE_T GlobalSize(HGLOBAL mem);
TOLVEN_API HGLOBAL GlobalFree(HGLOBAL mem);

/* ---- environment ---- */

/* Names are matched exactly first, then ignoring case as the platform does.  The names
 * "=C:" ... "=Z:" read the drive's current directory. */
TOLVEN_API DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
/* A null value removes the variable. */
TOLVEN_API BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
/* The block "name=value\0...\0\0": first one "=X:=X:\dir" entry for every drive whose current
 * directory is not its root (the platform keeps per-drive directories so; a child started by
 * CreateProcessA takes them over), then the process's variables in their order.  Each block is
 * a fresh copy, given back with FreeEnvironmentStrings. */
TOLVEN_API LPSTR GetEnvironmentStringsA(void);
TOLVEN_API BOOL FreeEnvironmentStringsA(LPSTR block);
#define GetEnvironmentVariable GetEnvironmentVariableA
#define SetEnvironmentVariable SetEnvironmentVariableA
#define GetEnvironmentStrings GetEnvironmentStringsA
#define FreeEnvironmentStrings FreeEnvironmentStringsA

/* ---- drive-mapped files ---- */

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef LPWIN32_FIND_DATAA LPWIN32_FIND_DATA;

/* Wildcards '*' and '?' match as the platform's do, ignoring case ("*.*" matches every name,
 * "*." the names without an extension); a name without wildcards is looked up exactly on the
 * case-sensitive host file system.  Entries come sorted by name; "." and ".." are listed except
 * in a drive's root.  No match gives ERROR_FILE_NOT_FOUND, a missing directory
 * ERROR_PATH_NOT_FOUND, the end of the listing ERROR_NO_MORE_FILES. */
TOLVEN_API HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
TOLVEN_API BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
TOLVEN_API BOOL FindClose(HANDLE find);
TOLVEN_API DWORD GetFileAttributesA(LPCSTR path);
TOLVEN_API BOOL DeleteFileA(LPCSTR path);
TOLVEN_API BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
TOLVEN_API BOOL RemoveDirectoryA(LPCSTR path);
/* Length without the zero on success; the size needed (with the zero) when the buffer is too
 * small; 0 on failure. */
TOLVEN_API DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
/* Changes the current drive too when the path names another one. */
TOLVEN_API BOOL SetCurrentDirectoryA(LPCSTR path);
/* Purely textual, as on the platform: "." and ".." resolved, '/' turned into '\', relative
 * names completed from the drive's current directory. */
TOLVEN_API DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR *filePart);
/* TMPDIR (or /tmp) in the platform's form, with a trailing backslash. */
TOLVEN_API DWORD GetTempPathA(DWORD size, LPSTR buffer);
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA
#define GetFileAttributes GetFileAttributesA
#define DeleteFile DeleteFileA
#define CreateDirectory CreateDirectoryA
#define RemoveDirectory RemoveDirectoryA
#define GetCurrentDirectory GetCurrentDirectoryA
#define SetCurrentDirectory SetCurrentDirectoryA
#define GetFullPathName GetFullPathNameA
#define GetTempPath GetTempPathA

/* The translation itself, for layers that must hand a path to a host interface.  Both return
 * the length written, or the size needed (with the zero) when the buffer is too small, or 0
 * with the last error set when the path has no counterpart (an unknown drive, a host path
 * outside every drive). */
TOLVEN_API DWORD tolvenPathToHost(LPCSTR platformPath, LPSTR buffer, DWORD size);
TOLVEN_API DWORD tolvenPathFromHost(const char *hostPath, LPSTR buffer, DWORD size);

/* ---- platform version ---- */

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;
typedef OSVERSIONINFOA OSVERSIONINFO;
typedef LPOSVERSIONINFOA LPOSVERSIONINFO;

/* The platform reported is chosen by TOLVEN_PLATFORM, read at every call: "nt" (default,
 * Windows NT 4.0), "win95" (Windows 95) or "win32s" (Win32s on Windows 3.1).  The caller sets
 * dwOSVersionInfoSize; another size gives ERROR_INSUFFICIENT_BUFFER. */
TOLVEN_API BOOL GetVersionExA(LPOSVERSIONINFOA info);
TOLVEN_API DWORD GetVersion(void);
#define GetVersionEx GetVersionExA

/* ---- console ---- */

/* A process has a console when TOLVEN_CONSOLE says 1; none when it says 0; otherwise as the
 * program declared with tolvenSetConsoleProgram: a program is a console program unless it
 * declares itself windowed (the window layer does so for its applications), as a program's
 * kind is fixed when it is built on the platform.  Without a console the call returns 0 with
 * ERROR_INVALID_HANDLE. */
TOLVEN_API DWORD GetConsoleTitleA(LPSTR buffer, DWORD size);
#define GetConsoleTitle GetConsoleTitleA
/* A tool declares itself a console (TRUE) or windowed (FALSE) program. */
TOLVEN_API void tolvenSetConsoleProgram(BOOL console);

/* ---- time ---- */

TOLVEN_API DWORD GetTickCount(void);
TOLVEN_API void Sleep(DWORD milliseconds);

/* ---- modules ---- */

/* A module handle is the module's load address.  "x.dll" (or "x") loads libx.so, also x.so,
 * looked for beside the calling module, beside the main program, then on the library path; a
 * name with a directory is looked for there only.  A missing module gives ERROR_MOD_NOT_FOUND,
 * a file that is no loadable library ERROR_BAD_EXE_FORMAT. */
TOLVEN_API HMODULE LoadLibraryA(LPCSTR name);
TOLVEN_API BOOL FreeLibrary(HMODULE module);
/* By name, or by ordinal as (LPCSTR)(ULONG_PTR)n through the module's TOLVEN_EXPORT_ORDINAL
 * table.  Only the module's own definitions are found (ERROR_PROC_NOT_FOUND otherwise).  The
 * main program's names are found when it is linked with -rdynamic. */
TOLVEN_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
/* NULL: the main program.  Names match ignoring case: "TOLVEN73.DLL" finds libtolven73.so,
 * "prog.exe" the main program prog. */
TOLVEN_API HMODULE GetModuleHandleA(LPCSTR name);
/* The module's file in the platform's form; NULL is the main program.  A short buffer is
 * filled and terminated; the result is then its size, with ERROR_INSUFFICIENT_BUFFER. */
TOLVEN_API DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
#define LoadLibrary LoadLibraryA
#define GetModuleHandle GetModuleHandleA
#define GetModuleFileName GetModuleFileNameA

/* The module a piece of code or data belongs to, or NULL. */
TOLVEN_API HMODULE tolvenModuleFromAddress(const void *address);
/* The module's file on the host; NULL when the handle is no module.  The text stays valid
 * until the next call on the same thread. */
TOLVEN_API const char *tolvenModuleHostPath(HMODULE module);

/* One entry of a module's ordinal table. */
struct tolven_ordinal_export {
  UINT ordinal;
  const char *name;
  void (*entry)(void);
};
#ifdef __cplusplus
#define TOLVEN_ORDINAL_LINKAGE extern "C"
#else
#define TOLVEN_ORDINAL_LINKAGE
#endif
/* Puts fn into the module's export table at the given ordinal; used once per ordinal at file
 * scope of any source of the module, after fn is declared:
 *     TOLVEN_EXPORT_ORDINAL(5, amOfficeTrackErrors);
 * The table entry is reached through an exported function tolven_ordinal_<n>, so that every
 * module may carry the same ordinals. */
#define TOLVEN_EXPORT_ORDINAL(ord, fn)                                                           \
  TOLVEN_ORDINAL_LINKAGE TOLVEN_EXPORT const struct tolven_ordinal_export *tolven_ordinal_##ord( \
      void);                                                                                     \
  TOLVEN_ORDINAL_LINKAGE const struct tolven_ordinal_export *tolven_ordinal_##ord(void) {        \
    static const struct tolven_ordinal_export entry = {(ord), #fn, (void (*)(void))(fn)};        \
    return &entry;                                                                               \
  }                                                                                              \
  TOLVEN_ORDINAL_LINKAGE const struct tolven_ordinal_export *tolven_ordinal_##ord(void)

/* ---- processes ---- */

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESIZE 0x00000002
#define STARTF_USEPOSITION 0x00000004
#define STARTF_USESTDHANDLES 0x00000100

#define DEBUG_PROCESS 0x00000001
#define CREATE_SUSPENDED 0x00000004
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define NORMAL_PRIORITY_CLASS 0x00000020
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_NO_WINDOW 0x08000000

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#define STILL_ACTIVE 259

#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)

typedef struct _STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;
typedef STARTUPINFOA STARTUPINFO;
typedef LPSTARTUPINFOA LPSTARTUPINFO;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

/* Starts a program with posix_spawn, never through a shell.  Without an application name the
 * program is the command line's first word, looked for in the main program's directory, the
 * current directory and PATH (";"-separated platform directories or ":"-separated host ones);
 * "x.exe" also finds x.  The child gets argv split from the command line by the platform's
 * rules, and its GetCommandLineA gives back this command line exactly.  The environment block
 * is "name=value\0...\0\0" or NULL for the caller's; the directory is in the platform's form.
 * With STARTF_USESTDHANDLES, null standard handles start the child on /dev/null.  Failures:
 * ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED (not executable),
 * ERROR_BAD_EXE_FORMAT, ERROR_DIRECTORY (bad directory). */
TOLVEN_API BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine,
                               LPSECURITY_ATTRIBUTES processAttributes,
                               LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                               DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory,
                               LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInfo);
#define CreateProcess CreateProcessA
/* How this process was asked to show its main window: dwFlags has STARTF_USESHOWWINDOW and
 * wShowWindow the SW_ value when the starting CreateProcessA gave one; the rest is zero. */
TOLVEN_API void GetStartupInfoA(LPSTARTUPINFOA info);
#define GetStartupInfo GetStartupInfoA
/* Greater than 31 on success; otherwise 0, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or
 * ERROR_BAD_FORMAT. */
TOLVEN_API UINT WinExec(LPCSTR commandLine, UINT showCommand);
/* The command line the process was started with (from CreateProcessA), or its arguments
 * joined again with the platform's quoting. */
TOLVEN_API LPSTR GetCommandLineA(void);
#define GetCommandLine GetCommandLineA

/* Handles of processes, their threads and events.  A wait on an event also looks at the
 * registry notifications attached to it (RegNotifyChangeKeyValue). */
TOLVEN_API BOOL CloseHandle(HANDLE object);
TOLVEN_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
/* Events of this process (a name is refused with ERROR_NOT_SUPPORTED).  An auto-reset event
 * is reset by the wait it ends; a manual-reset one stays signalled until ResetEvent. */
TOLVEN_API HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset,
                               BOOL initialState, LPCSTR name);
#define CreateEvent CreateEventA
TOLVEN_API BOOL SetEvent(HANDLE event);
TOLVEN_API BOOL ResetEvent(HANDLE event);
/* STILL_ACTIVE while running; a program ended by a signal reports 128 plus the signal number,
 * one ended by TerminateProcess the code given there. */
TOLVEN_API BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
TOLVEN_API BOOL TerminateProcess(HANDLE process, UINT exitCode);
TOLVEN_API HANDLE GetStdHandle(DWORD which);
TOLVEN_API DWORD GetCurrentProcessId(void);

/* The platform's command-line rules.  Splitting: blanks and tabs separate words; quotes group;
 * 2n backslashes before a quote give n and the quote groups, 2n+1 give n and a literal quote;
 * other backslashes are literal; "" inside quotes is a literal quote.  The first word (the
 * program name) knows no backslash processing: its quotes only group.  The result is a
 * malloc'd array of *count words (one block, free it once). */
TOLVEN_API char **tolvenCommandLineToArgv(LPCSTR commandLine, int *count);
/* Joins words so that tolvenCommandLineToArgv gives them back; malloc'd. */
TOLVEN_API char *tolvenArgvToCommandLine(int count, const char *const *words);

#endif
