// znRegexpCompile and znRegexpExec on mutated input: the pattern, a newline, the subject.  A
// subject that starts with byte 1 and two count bytes (high first) is the rest repeated that
// many times, so that short inputs reach long subjects (up to 64 KB) where loops run deep.
// A refused pattern is an expected outcome; a crash, a sanitizer report, a match position
// outside the subject, or a result that differs from the plain recursive matcher (on subjects
// short enough for it) is a fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "regexp_reference.h"
#include "fuzz_support.h"
#include "znlib/znRegexp.h"

namespace {
constexpr size_t kMaxPattern = 64;
constexpr size_t kMaxSubject = 64 * 1024;
constexpr size_t kMaxReferenced = 64;  // the recursive matcher recurses once per choice
constexpr size_t kReferenceSteps = 100000;

std::string Subject(const std::string &field) {
  if (field.size() < 3 || field[0] != '\x01') return field.substr(0, kMaxSubject);
  size_t times = static_cast<unsigned char>(field[1]) << 8 | static_cast<unsigned char>(field[2]);
  std::string unit = field.substr(3), out;
  if (unit.empty()) return out;
  for (size_t i = 0; i < times && out.size() + unit.size() <= kMaxSubject; i++) out += unit;
  return out;
}

void CheckPositions(const char **m, const char *begin, const char *end) {
  if (m[0] == nullptr || m[0] > m[ZN_REGEXP_NSUB] || m[0] < begin || m[ZN_REGEXP_NSUB] > end)
    std::abort();
  for (int g = 1; g < ZN_REGEXP_NSUB; g++) {
    const char *s = m[g], *e = m[ZN_REGEXP_NSUB + g];
    if ((s && (s < begin || s > end)) || (e && (e < begin || e > end))) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzsvc::Dir();
  std::string input(reinterpret_cast<const char *>(data), size);
  size_t cut = input.find('\n');
  std::string pattern = input.substr(0, cut);
  std::string subject = cut == std::string::npos ? "" : Subject(input.substr(cut + 1));
  pattern = pattern.substr(0, pattern.find('\0'));
  subject = subject.substr(0, subject.find('\0'));
  if (pattern.size() > kMaxPattern) return 0;

  fuzzsvc::Guarded([&] {
    znRegexpT *re = znRegexpCompile(pattern.c_str());
    const char *m[ZN_REGEXP_NPOS];
    const char *begin = subject.c_str();
    const char *end = begin + subject.size();
    int found = znRegexpExec(re, m, begin);
    if (found) {
      CheckPositions(m, begin, end);
      char copy[8];
      for (int g = 0; g < ZN_REGEXP_NSUB; g++) znRegexpGroupCopy(m, g, copy, sizeof copy);
    }
    if (subject.size() <= kMaxReferenced) {
      const char *want[ZN_REGEXP_NPOS];
      for (auto &p : want) p = nullptr;
      zntest::ReferenceRegexp reference(kReferenceSteps);
      try {
        if (reference.Exec(re, want, begin) != found) std::abort();
        if (found && std::memcmp(want, m, sizeof m) != 0) std::abort();
      } catch (const zntest::ReferenceRegexp::OverBudget &) {
      }
    }
    znRegexpFree(re);
  });
  return 0;
}
