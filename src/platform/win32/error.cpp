// Last-error values and the system's message texts (FormatMessageA).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "system_internal.h"

namespace {

// Keeps one error code per thread and turns codes into text. The upper helpers look a code up in a
// fixed table and expand the text in two passes: one gathers the formats of the inserts and reads
// the arguments in order, the other writes the output. FormatMessageA drives that path, from
// choosing the text to handing it over in the caller's buffer or a newly allocated one. The
// functions in the namespace translate errno values into the same codes and supply small string
// helpers that other modules share. A thread starts with ERROR_SUCCESS and never sees a code set
// by another thread.
thread_local DWORD g_lastError = ERROR_SUCCESS;

// Texts are stored without a final line break, because FormatMessageA adds it when the caller's
// flags ask for one. A text may hold inserts such as "%1", so it has to pass through Expand before
// it is shown.
struct SystemText {
  DWORD code;
  const char *text;
};

// The platform's usual English texts of the codes this layer and its callers meet.
const SystemText kSystemTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_BAD_ENVIRONMENT, "The environment is incorrect."},
    {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_ACCESS, "The access code is invalid."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
    {ERROR_CURRENT_DIRECTORY, "The directory cannot be removed."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has "
     "locked a portion of the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_CANNOT_MAKE, "The directory or file cannot be created."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application."},
    {ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_MR_MID_NOT_FOUND,
     "The system cannot find message text for message number 0x%1 in "
     "the message file for %2."},
    {ERROR_NOACCESS, "Invalid access to memory location."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_BADDB, "The configuration registry database is corrupt."},
    {ERROR_BADKEY, "The configuration registry key is invalid."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
    {ERROR_CANTREAD, "The configuration registry key could not be read."},
    {ERROR_CANTWRITE, "The configuration registry key could not be written."},
    {ERROR_REGISTRY_RECOVERED,
     "One of the files in the registry database had to be recovered "
     "by use of a log or alternate copy. The recovery was successful."},
    {ERROR_REGISTRY_CORRUPT,
     "The registry is corrupted. The structure of one of the files containing registry data is "
     "corrupted, or the system's memory image of the file is corrupted, or the file could not "
     "be recovered because the alternate copy or log was absent or corrupted."},
    {ERROR_REGISTRY_IO_FAILED,
     "An I/O operation initiated by the registry failed unrecoverably. The registry could not "
     "read in, or write out, or flush, one of the files that contain the system's image of the "
     "registry."},
    {ERROR_NOT_REGISTRY_FILE,
     "The system has attempted to load or restore a file into the "
     "registry, but the specified file is not in a registry file "
     "format."},
    {ERROR_KEY_DELETED,
     "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_KEY_HAS_CHILDREN,
     "Cannot create a symbolic link in a registry key that already has subkeys or values."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, "The specified image file did not contain a resource section."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND,
     "The specified resource type cannot be found in the image file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND,
     "The specified resource name cannot be found in the image file."},
    {ERROR_RESOURCE_LANG_NOT_FOUND,
     "The specified resource language ID cannot be found in the image file."},
};

// Searches the table from the top and gives nullptr for a code it does not list, which
// FormatMessageA reports as ERROR_MR_MID_NOT_FOUND.
const char *SystemMessage(DWORD code) {
  for (const SystemText &t : kSystemTexts)
    if (t.code == code) return t.text;
  return nullptr;
}

// The system's texts are English; the neutral and default languages select them too.
bool LanguageAvailable(DWORD lang) {
  // Only the primary language counts, so every English variant passes: 0x0409 has primary 0x09,
  // which is LANG_ENGLISH, while 0x0407 has primary 0x07 and is refused.
  const WORD primary = PRIMARYLANGID(lang);
  return lang == 0 || primary == LANG_NEUTRAL || primary == LANG_ENGLISH;
}

struct Insert {
  std::string format = "s";  // printf conversion without the '%'
};

// Parses "%n" or "%n!fmt!" at text[i] (text[i] is the first digit); returns the insert number
// and moves i past the sequence.
int ParseInsert(const char *text, size_t &i, std::string *format) {
  int n = text[i++] - '0';
  // At most two digits belong to the number, so "%123" is insert 12 followed by a plain "3". The
  // first digit is 1 to 9 by the caller's check, which keeps the result between 1 and 99.
  if (text[i] >= '0' && text[i] <= '9') n = n * 10 + (text[i++] - '0');
  if (text[i] == '!') {
    const char *end = std::strchr(text + i + 1, '!');
    // Without a closing '!' the mark is ordinary text: i stays on it and the caller's format is
    // left as it was. With "12!d!" the result is 12, the format "d", and i stands just past the
    // second '!'.
    if (end) {
      if (format) format->assign(text + i + 1, end);
      i = static_cast<size_t>(end - text) + 1;
    }
  }
  return n;
}

char Conversion(const std::string &format) { return format.empty() ? 's' : format.back(); }

// An 'l' anywhere in the format, as in "lu" or "08lx", means the argument is read and printed as
// long. The width must agree with what snprintf expects, since it cannot check its variadic
// arguments.
bool LongArgument(const std::string &format) { return format.find('l') != std::string::npos; }

// Formats in two calls: the first only measures, the second writes. The type of value must match
// the conversion in format, which is why the callers cast or pick the va_arg type beforehand.
std::string Printf(const std::string &format, auto value) {
  std::string spec = "%" + format;
  int n = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (n < 0) return {};
  // The extra byte is for the terminator snprintf writes; the resize below drops it again, so the
  // string holds just the n characters.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), spec.c_str(), value);
  out.resize(static_cast<size_t>(n));
  return out;
}

// One argument pulled from the caller, by the type its format names.
std::string FromArray(const std::string &format, DWORD_PTR value) {
  switch (Conversion(format)) {
    case 's':
      // A null string is replaced here and never reaches snprintf; a width or precision in the
      // format has no effect on "(null)".
      return value ? Printf(format, reinterpret_cast<const char *>(value)) : std::string("(null)");
    case 'c':
      return Printf(format, static_cast<int>(value));
    case 'd':
    case 'i':
      return LongArgument(format) ? Printf(format, static_cast<long>(value))
                                  : Printf(format, static_cast<int>(value));
    default:
      return LongArgument(format) ? Printf(format, static_cast<unsigned long>(value))
                                  : Printf(format, static_cast<unsigned>(value));
  }
}

// Takes the list by pointer so that each va_arg moves the caller's list on and the next insert
// reads the next argument. The type named here decides how far it moves, so a wrong type would
// also spoil the arguments after it.
std::string FromVaList(const std::string &format, va_list *args) {
  switch (Conversion(format)) {
    case 's': {
      const char *s = va_arg(*args, const char *);
      return s ? Printf(format, s) : std::string("(null)");
    }
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      // Variadic calls promote float to double, and char to int in the 'c' case below, so those
      // are the types to read.
      return Printf(format, va_arg(*args, double));
    case 'c':
      return Printf(format, va_arg(*args, int));
    case 'd':
    case 'i':
      return LongArgument(format) ? Printf(format, va_arg(*args, long))
                                  : Printf(format, va_arg(*args, int));
    default:
      return LongArgument(format) ? Printf(format, va_arg(*args, unsigned long))
                                  : Printf(format, va_arg(*args, unsigned));
  }
}

// Expands a message text: escapes always, inserts unless they are to be kept as written.
std::string Expand(const char *text, DWORD flags, va_list *arguments) {
  // With no arguments, inserts are kept as written even if the flag is absent. The text of
  // ERROR_BAD_EXE_FORMAT then still starts with a literal "%1".
  const bool ignoreInserts = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) || !arguments;
  std::vector<std::string> values;
  if (!ignoreInserts) {
    // Collect every insert's format first: a va_list can only be read in order.
    std::vector<std::string> formats;
    for (size_t i = 0; text[i]; ++i) {
      if (text[i] != '%') continue;
      if (text[i + 1] >= '1' && text[i + 1] <= '9') {
        size_t j = i + 1;
        std::string fmt = "s";
        int n = ParseInsert(text, j, &fmt);
        // Numbers the text skips are filled with "s" and still use up an argument each. For "%2!d!
        // %1" the list first grows to {"s", "d"}, and then %1 confirms its own "s", so the string
        // is read before the integer although the text shows it last.
        if (formats.size() < static_cast<size_t>(n)) formats.resize(n, "s");
        formats[n - 1] = fmt;
        // The loop's own ++i then lands on the first character after the insert.
        i = j - 1;
      } else if (text[i + 1]) {
        // Steps over the escaped character, so that in "%%1" the second '%' is not taken for the
        // start of insert 1.
        ++i;
      }
    }
    for (size_t k = 0; k < formats.size(); ++k) {
      // In array mode the va_list pointer is really the address of an array of DWORD_PTR, so
      // elements are picked by index instead of being read through va_arg.
      if (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY)
        values.push_back(FromArray(formats[k], reinterpret_cast<DWORD_PTR *>(arguments)[k]));
      else
        values.push_back(FromVaList(formats[k], arguments));
    }
  }
  const bool oneLine = (flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == FORMAT_MESSAGE_MAX_WIDTH_MASK;
  std::string out;
  for (size_t i = 0; text[i];) {
    const char c = text[i];
    if (oneLine && (c == '\r' || c == '\n')) {
      // A "\r\n" pair gives one space, not two: the '\r' is dropped when a '\n' follows, and the
      // '\n' adds the space. Breaks made by "%n" are escapes handled further down, so they
      // survive.
      if (c == '\n' || text[i + 1] != '\n') out += ' ';
      ++i;
      continue;
    }
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    const char e = text[i + 1];
    // A lone '%' at the end is kept; stepping two characters on, as for other escapes, would pass
    // the terminator.
    if (e == '\0') {
      out += '%';
      break;
    }
    if (e >= '1' && e <= '9') {
      size_t j = i + 1;
      int n = ParseInsert(text, j, nullptr);
      if (ignoreInserts)
        out.append(text + i, j - i);
      else
        out += values[n - 1];
      i = j;
      continue;
    }
    i += 2;
    switch (e) {
      case '0':
        return out;  // the text ends here, without its line break
      case 'n':
        out += "\r\n";
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default:
        out += e;  // "%%", "%.", "%!", "% " and the rest stand for the character itself
    }
  }
  if (oneLine)
    while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

namespace tolven::win32 {

// Several errno values share one code, so the mapping cannot be reversed. ENOENT alone does not
// tell a missing file from a missing directory; SetLastErrorFromErrno settles that when it has the
// path.
DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EBUSY:
      return ERROR_BUSY;
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case ENOSYS:
      return ERROR_CALL_NOT_IMPLEMENTED;
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    default:
      // Any errno not listed above ends here, so a failure never turns into ERROR_SUCCESS.
      return ERROR_INVALID_FUNCTION;
  }
}

void SetLastErrorFromErrno(int err, const std::string &hostPath) {
  DWORD code = ErrorFromErrno(err);
  // For a missing item the parent decides the code: with "/a/b/c", ERROR_FILE_NOT_FOUND stays if
  // "/a/b" is a directory, otherwise it becomes ERROR_PATH_NOT_FOUND. A path without a slash keeps
  // the first code.
  if (err == ENOENT && !hostPath.empty()) {
    std::string parent = hostPath;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    size_t slash = parent.rfind('/');
    if (slash != std::string::npos) {
      // For "/x" the slash is at 0, and cutting there would leave an empty path, so the root "/"
      // is kept.
      parent.resize(slash == 0 ? 1 : slash);
      struct stat st;
      if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) code = ERROR_PATH_NOT_FOUND;
    }
  }
  g_lastError = code;
}

// The result has two meanings: on success the length without the terminator, otherwise the size
// needed with it. For a text of 4 characters, size 5 copies and returns 4, while size 4 leaves the
// buffer untouched and returns 5.
DWORD CopyOut(const std::string &text, LPSTR buffer, DWORD size) {
  if (text.size() + 1 > size || !buffer) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

// Folds only A to Z, whatever the locale; other bytes, including those of multibyte characters,
// must be identical.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  // The length test comes first because the subtraction is unsigned and would wrap for a suffix
  // longer than s.
  return s.size() >= suffix.size() && EqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

}  // namespace tolven::win32

DWORD GetLastError(void) { return g_lastError; }

void SetLastError(DWORD code) { g_lastError = code; }

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, va_list *arguments) {
  const char *text = nullptr;
  // A caller's string takes precedence over the system table, and messageId and languageId then
  // play no part in finding the text.
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    text = static_cast<const char *>(source);
    if (!text) {
      g_lastError = ERROR_INVALID_PARAMETER;
      return 0;
    }
  } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
    if (!LanguageAvailable(languageId)) {
      g_lastError = ERROR_RESOURCE_LANG_NOT_FOUND;
      return 0;
    }
    text = SystemMessage(messageId);
    if (!text) {
      g_lastError = ERROR_MR_MID_NOT_FOUND;
      return 0;
    }
  } else {
    // Message tables of other modules are not carried by this layer.
    g_lastError = (flags & FORMAT_MESSAGE_FROM_HMODULE) ? ERROR_RESOURCE_TYPE_NOT_FOUND
                                                        : ERROR_INVALID_PARAMETER;
    return 0;
  }
  // Checked in both modes, since the allocating mode also writes through buffer, and before
  // Expand, so no argument is read from the list for a call that fails here.
  if (!buffer) {
    g_lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  std::string out = Expand(text, flags, arguments);
  // System texts end their line, unless the caller asked for one line.
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) && !(flags & FORMAT_MESSAGE_MAX_WIDTH_MASK))
    out += "\r\n";
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // When allocating, size is a minimum: a text of 10 characters gets 11 bytes for size 0 and 64
    // bytes for size 64. The buffer argument is then the address of a char pointer, and the caller
    // owns the block, to be released with LocalFree.
    const size_t bytes = out.size() + 1 > size ? out.size() + 1 : size;
    char *p = static_cast<char *>(LocalAlloc(LMEM_FIXED, bytes));
    if (!p) return 0;
    std::memcpy(p, out.c_str(), out.size() + 1);
    *reinterpret_cast<char **>(buffer) = p;
  } else {
    // Nothing is written unless the whole text fits. "Access is denied." has 17 characters and 19
    // with its line break, so size must be at least 20, and the call returns 19.
    if (out.size() + 1 > size) {
      g_lastError = ERROR_INSUFFICIENT_BUFFER;
      return 0;
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
  }
  return static_cast<DWORD>(out.size());
}
