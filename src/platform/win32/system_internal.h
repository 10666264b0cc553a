// Shared by the sources of the system layer (not installed): error mapping, the drive table
// and path translation, search lists, and the buffer protocol of the Get... functions.
#ifndef TOLVEN_PLATFORM_WIN32_SYSTEM_INTERNAL_H
#define TOLVEN_PLATFORM_WIN32_SYSTEM_INTERNAL_H

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "win32/winbase.h"

namespace tolven::win32 {

// The platform's code for a host errno value.
DWORD ErrorFromErrno(int err);
// Sets the last error from errno (ENOENT with a missing parent directory is
// ERROR_PATH_NOT_FOUND, as the platform says).
void SetLastErrorFromErrno(int err, const std::string &hostPath = {});

// A failure in one statement: the last error (and, for the functions that also report
// through errno, the host's errno), then what the failing function returns.
inline bool FailWith(DWORD code) {
  SetLastError(code);
  return false;
}
inline bool FailWith(DWORD code, int hostErrno) {
  SetLastError(code);
  errno = hostErrno;
  return false;
}
// A host call's failure: the last error mapped from its errno, which is kept for the caller.
inline bool FailFromErrno(int err, const std::string &hostPath = {}) {
  SetLastErrorFromErrno(err, hostPath);
  errno = err;
  return false;
}
// For the functions that fail with a null handle, WAIT_FAILED, 0 or the like.
template <typename T>
T FailReturning(T result, DWORD code) {
  SetLastError(code);
  return result;
}

// The absolute platform form of a path ("X:\dir\name"), textually: '/' becomes '\', "." and
// ".." are resolved, relative names are completed from the drive's current directory.  A
// trailing backslash stays.  False (with the last error) for an empty path or when the
// current directory has no platform form.
bool FullPath(std::string_view path, std::string &out);
// The host path of a platform path.  False with the last error (and errno) when the drive is
// unknown or the path is empty.
bool ToHost(std::string_view path, std::string &host);
// The platform form of an absolute host path: the drive with the longest root holding it.
bool FromHost(std::string_view host, std::string &out);
// The current directory of a drive (0 = current, 1 = A:) in the platform's form.
bool DriveDirectory(int drive, std::string &out);
// "=X:=X:\dir" for every drive whose directory is not its root.
std::vector<std::string> DriveEnvironmentEntries();
// Records a drive's directory from a "=X:" variable; false when the name or value is no
// drive directory.
bool SetDriveDirectoryVariable(std::string_view name, std::string_view value);
// Changes the current directory (and drive); false with errno and the last error set.
bool ChangeDirectory(std::string_view path);
int CurrentDriveNumber();  // 1 = A:; 0 when the table has no current drive
bool ChangeDrive(int drive);

// The host directories of a search-list value: ";"-separated platform directories, an
// element beginning with '/' being a ":"-separated list of host directories.
std::vector<std::string> HostSearchDirectories(const char *value);

// The buffer protocol of the platform's Get... functions: the length without the zero when
// the text fits, else the size needed with it (the buffer is then left alone).
DWORD CopyOut(const std::string &text, LPSTR buffer, DWORD size);

// Command lines by the platform's rules.
std::vector<std::string> SplitCommandLine(std::string_view line);
std::string JoinCommandLine(const std::vector<std::string> &words);
// Carries the exact command line from CreateProcessA to the child's GetCommandLineA.
inline constexpr const char kCommandLineVariable[] = "TOLVEN_COMMAND_LINE";
// Carries STARTUPINFOA's wShowWindow to the child's GetStartupInfoA.
inline constexpr const char kShowWindowVariable[] = "TOLVEN_SHOW_WINDOW";

// Case-insensitive ASCII comparisons.
bool EqualNoCase(std::string_view a, std::string_view b);
bool EndsWithNoCase(std::string_view s, std::string_view suffix);

// Host file-system questions shared by the listing, module and process code.
bool IsHostFile(const std::string &host);  // a regular file (links followed)
bool IsHostDirectory(const std::string &host);
std::string HostDirectoryOf(const std::string &host);  // "." for a bare name
std::string ExecutablePath();                          // the main program's host file

// Environment entries of the process in order, without the "=X:" ones.
std::vector<std::string> ProcessEnvironment();
// A variable's value, its name matched as GetEnvironmentVariableA does.
bool Variable(const char *name, std::string &value);

}  // namespace tolven::win32

#endif
