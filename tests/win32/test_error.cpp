// Last-error values and the system's message texts.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <thread>

#include "win32/windows.h"

namespace {

// A failure comes back as the last error in angle brackets, such as "<317>", so one comparison
// covers both text and code. Inserts are ignored because no arguments are passed, which leaves a
// "%1" in the text.
std::string SystemText(DWORD code, DWORD lang = 0) {
  char buf[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, lang, buf, sizeof buf, nullptr);
  return n ? std::string(buf, n) : "<" + std::to_string(GetLastError()) + ">";
}

// Without the argument-array flag, FormatMessageA expects a pointer to a va_list, so the address
// of args is passed. The list must stay open until the call returns.
std::string FromString(DWORD flags, const char *format, ...) {
  va_list args;
  va_start(args, format);
  char buf[256];
  DWORD n =
      FormatMessageA(FORMAT_MESSAGE_FROM_STRING | flags, format, 0, 0, buf, sizeof buf, &args);
  va_end(args);
  return n ? std::string(buf, n) : "<fails>";
}

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD other = 1;
  // The thread is joined at once, so other is written before it is read. A new thread starts with
  // no error, and the one it sets must not reach this thread.
  std::thread([&] {
    other = GetLastError();
    SetLastError(ERROR_BADDB);
  }).join();
  EXPECT_EQ(other, (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST(FormatMessage, SystemTextsAreThePlatformsEnglishOnes) {
  const struct {
    DWORD code;
    const char *text;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
      {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
      {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
      {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application.\r\n"},
      {ERROR_MORE_DATA, "More data is available.\r\n"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(SystemText(c.code), c.text) << c.code;
    // Asking for US English by name must give the same text as leaving the language at 0.
    EXPECT_EQ(SystemText(c.code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), c.text);
  }
  EXPECT_EQ(SystemText(0x7fff), "<317>");                      // no such message
  EXPECT_EQ(SystemText(2, MAKELANGID(0x07, 0x01)), "<1815>");  // no German texts
}

TEST(FormatMessage, AllocatesTheBufferOnRequest) {
  LPSTR text = nullptr;
  // With the array flag the inserts come from an array of pointer-sized values, so the string is
  // stored as a number and the array is cast to the parameter's type.
  DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>("C:\\bin\\tool.exe")};
  // With the allocate flag the buffer parameter takes the address of a pointer, hence the cast,
  // and the call stores the new buffer in text. The size of 0 sets no minimum.
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
      nullptr, ERROR_BAD_EXE_FORMAT, 0x0409, reinterpret_cast<LPSTR>(&text), 0,
      reinterpret_cast<va_list *>(args));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "C:\\bin\\tool.exe is not a valid Win32 application.\r\n");
  EXPECT_EQ(n, strlen(text));
  // The caller owns the buffer; LocalFree returns null when it succeeds.
  EXPECT_EQ(LocalFree(text), nullptr);
}

TEST(FormatMessage, InsertsAndEscapes) {
  // Arguments are taken by their numbers, whatever order the inserts come in.
  EXPECT_EQ(FromString(0, "%2 before %1!d!%n", 7, "two"), "two before 7\r\n");
  // The format between the exclamation marks turns 42 into 002a, "%%" gives one percent sign, and
  // "%0" ends the message, so the rest is dropped.
  EXPECT_EQ(FromString(0, "%1 and %2!04x!%%%0 ignored", "one", 42), "one and 002a%");
  // "%t" is a tab, "%r" a carriage return and "%b" a space; before a full stop or an exclamation
  // mark the percent sign just disappears.
  EXPECT_EQ(FromString(0, "a%tb%rc%.%!"), "a\tb\rc.!");
  EXPECT_EQ(FromString(FORMAT_MESSAGE_IGNORE_INSERTS, "keep %1 and %2!d!"), "keep %1 and %2!d!");
  char small[4];
  // A buffer that is too small gives 0 and an error code, not the size needed as the path calls
  // do.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 2, 0, small, sizeof small, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  char line[128];
  // This flag leaves out the line break at the end of the system's text.
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr, 5,
                           0, line, sizeof line, nullptr),
            0u);
  EXPECT_STREQ(line, "Access is denied.");
}

}  // namespace
