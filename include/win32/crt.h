/* The platform run-time library's functions beyond the C standard, on paths in the
 * platform's form (see winbase.h for the drive table).  glibc owns fopen, so the opening of a
 * platform path is tolven_fopen. */
#ifndef TOLVEN_WIN32_CRT_H
#define TOLVEN_WIN32_CRT_H

#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include "windef.h"

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

/* Components as the platform splits them: drive "X:", directory up to the last '\' or '/',
 * extension from the last '.' of the rest (with the dot), name before it.  Any output may be
 * null; each is cut to its _MAX_ size. */
TOLVEN_API void _splitpath(const char *path, char *drive, char *dir, char *fname, char *ext);
/* Joins into a buffer of _MAX_PATH; a result that would not fit leaves the buffer empty and
 * errno ERANGE. */
TOLVEN_API void _makepath(char *path, const char *drive, const char *dir, const char *fname,
                          const char *ext);
/* Looks for the file in the current directory, then in each directory of the variable; the
 * full path found, or "" (buffer of _MAX_PATH). */
TOLVEN_API void _searchenv(const char *filename, const char *varname, char *pathname);

/* A null buffer gets one from malloc of at least maxlen bytes.  Drive 0 is the current one,
 * 1 is A:.  Unknown drives give errno EACCES, short buffers ERANGE. */
TOLVEN_API char *_getcwd(char *buffer, int maxlen);
TOLVEN_API char *_getdcwd(int drive, char *buffer, int maxlen);
TOLVEN_API int _getdrive(void);
TOLVEN_API int _chdrive(int drive);
/* Changes the current drive too when the path names another one. */
TOLVEN_API int _chdir(const char *path);
TOLVEN_API char *_fullpath(char *absPath, const char *relPath, size_t maxlen);

/* Mode bits as the platform numbers them (the same values as the host's). */
#define _S_IFMT 0xF000
#define _S_IFDIR 0x4000
#define _S_IFCHR 0x2000
#define _S_IFIFO 0x1000
#define _S_IFREG 0x8000
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080
#define _S_IEXEC 0x0040

/* The times read as st_atime, st_mtime and st_ctime, whichever way the host's sys/stat.h
 * spells them. */
struct _stat {
  dev_t st_dev;
  ino_t st_ino;
  unsigned int st_mode;
  nlink_t st_nlink;
  uid_t st_uid;
  gid_t st_gid;
  dev_t st_rdev;
  off_t st_size;
#ifdef st_atime
  struct timespec st_atim;
  struct timespec st_mtim;
  struct timespec st_ctim;
#else
  time_t st_atime;
  time_t st_mtime;
  time_t st_ctime;
#endif
};

TOLVEN_API int _stat(const char *path, struct _stat *buffer);
/* mode 0 exists, 2 writable, 4 readable, 6 both. */
TOLVEN_API int _access(const char *path, int mode);
TOLVEN_API int _mkdir(const char *path);
TOLVEN_API int _rmdir(const char *path);
TOLVEN_API int _unlink(const char *path);
/* Replaces the trailing "XXXXXX" in place by characters giving a name that does not exist;
 * NULL (errno EINVAL) for a template without them, NULL (EEXIST) when no name is free. */
TOLVEN_API char *_mktemp(char *templ);
/* count significant digits of value, rounded; *dec is the position of the decimal point,
 * *sign non-zero for a negative value.  The text lives in a per-thread buffer overwritten by
 * the next call. */
TOLVEN_API char *_ecvt(double value, int count, int *dec, int *sign);

/* fopen on a platform path; the mode's 't' (text) is accepted and line ends stay as stored. */
TOLVEN_API FILE *tolven_fopen(const char *path, const char *mode);

TOLVEN_API int _stricmp(const char *a, const char *b);
TOLVEN_API int _strnicmp(const char *a, const char *b, size_t n);

#endif
