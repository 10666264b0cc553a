// znRegexpCompile and znRegexpExec on mutated input: the pattern, a newline, the subject.
// A refused pattern is an expected outcome; a crash, a sanitizer report or a match position
// outside the subject is a fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "znlib/znRegexp.h"

namespace {
// Backtracking is exponential by nature: (a|a|a)* takes 3^n steps on n characters.  Short
// subjects and few choice points keep every run short.
constexpr size_t kMaxPattern = 64;
constexpr size_t kMaxSubject = 12;
constexpr int kMaxChoices = 4;

bool Tame(const std::string &pattern, const std::string &subject) {
  if (pattern.size() > kMaxPattern || subject.size() > kMaxSubject) return false;
  int choices = 0;
  for (char c : pattern) choices += c == '|' || c == '*' || c == '+' || c == '?';
  return choices <= kMaxChoices;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzsvc::Dir();
  std::string input(reinterpret_cast<const char *>(data), size);
  input = input.substr(0, input.find('\0'));
  size_t cut = input.find('\n');
  std::string pattern = input.substr(0, cut);
  std::string subject = cut == std::string::npos ? "" : input.substr(cut + 1);
  if (!Tame(pattern, subject)) return 0;

  fuzzsvc::Guarded([&] {
    znRegexpT *re = znRegexpCompile(pattern.c_str());
    const char *m[ZN_REGEXP_NPOS];
    const char *begin = subject.c_str();
    const char *end = begin + subject.size();
    if (znRegexpExec(re, m, begin)) {
      if (m[0] == nullptr || m[0] > m[ZN_REGEXP_NSUB] || m[0] < begin || m[ZN_REGEXP_NSUB] > end)
        std::abort();
      for (int g = 1; g < ZN_REGEXP_NSUB; g++) {
        const char *s = m[g], *e = m[ZN_REGEXP_NSUB + g];
        if ((s && (s < begin || s > end)) || (e && (e < begin || e > end))) std::abort();
      }
      char copy[8];
      for (int g = 0; g < ZN_REGEXP_NSUB; g++) znRegexpGroupCopy(m, g, copy, sizeof copy);
    }
    znRegexpFree(re);
  });
  return 0;
}
