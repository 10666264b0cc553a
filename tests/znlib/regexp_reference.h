// The plain recursive matcher over znRegexp programs, kept as the reference that the library's
// matcher is compared with: same program, same order of trying, same group positions.  It
// recurses once per choice, so it serves short subjects only, and it gives up after a budget of
// steps so that a comparison never waits on exponential backtracking.
#ifndef TOLVEN_TESTS_ZNLIB_REGEXP_REFERENCE_H
#define TOLVEN_TESTS_ZNLIB_REGEXP_REFERENCE_H

#include <cstddef>
#include <cstring>

#include "znlib/znRegexp.h"

namespace zntest {

// Runs a compiled program against a subject by plain backtracking. Exec picks the starting points,
// Try clears the groups and starts one attempt, and Match walks the nodes, calling itself for
// choices and groups and Repeat for simple loops. They all share input_, the current position, and
// write groups straight into the caller's array, so one object can serve only one match at a time.
class ReferenceRegexp {
 public:
  struct OverBudget {};

  explicit ReferenceRegexp(size_t budget) : budget_(budget) {}

  // 1 or 0 as znRegexpExec; throws OverBudget when the budget ran out.
  int Exec(const znRegexpT *re, const char **match, const char *subject) {
    // The budget covers one Exec with all its starting points, not each attempt.
    steps_ = 0;
    // A text that every match must contain is looked for first; if it is absent, the answer is 0
    // and the match array stays untouched.
    if (re->required != nullptr) {
      const char *s = subject;
      size_t len = static_cast<size_t>(re->requiredLength);
      while ((s = std::strchr(s, re->required[0])) != nullptr) {
        if (std::strncmp(s, re->required, len) == 0) break;
        s++;
      }
      if (s == nullptr) return 0;
    }
    bol_ = subject;
    startp_ = match;
    // The caller's array needs room for 2 * ZN_REGEXP_NSUB pointers: all the starts, then all the
    // ends.
    endp_ = match + ZN_REGEXP_NSUB;
    if (re->anchored) return Try(re->program, subject);
    if (re->start != '\0') {
      for (const char *s = subject; (s = std::strchr(s, re->start)) != nullptr; s++)
        if (Try(re->program, s)) return 1;
      return 0;
    }
    const char *s = subject;
    // The terminator is tried as well, so a pattern that can match nothing succeeds at the end of
    // the subject or on an empty one.
    do {
      if (Try(re->program, s)) return 1;
    } while (*s++ != '\0');
    return 0;
  }

 private:
  static int Op(const unsigned char *p) { return p[0]; }
  static const char *Text(const unsigned char *p) { return reinterpret_cast<const char *>(p + 3); }
  // A node is an opcode, a two-byte offset with the high byte first, and an operand from byte 3.
  // Bytes 1 and 4 mean 260, counted backwards for ZN_RE_BACK; 0 ends the chain.
  static const unsigned char *Next(const unsigned char *p) {
    int offset = (p[1] << 8) | p[2];
    if (offset == 0) return nullptr;
    return Op(p) == ZN_RE_BACK ? p - offset : p + offset;
  }

  int Try(const unsigned char *program, const char *at) {
    input_ = at;
    for (int i = 0; i < ZN_REGEXP_NSUB; i++) startp_[i] = endp_[i] = nullptr;
    if (!Match(program + 1)) return 0;
    startp_[0] = at;
    endp_[0] = input_;
    return 1;
  }

  // Takes as many repetitions as possible and leaves input_ after them. Each is one character
  // wide, so for ZN_RE_EXACTLY only the operand's first character counts.
  size_t Repeat(const unsigned char *node) {
    const char *scan = input_;
    const char *opnd = Text(node);
    switch (Op(node)) {
      case ZN_RE_ANY:
        scan += std::strlen(scan);
        break;
      case ZN_RE_EXACTLY:
        while (*scan == *opnd) scan++;
        break;
      case ZN_RE_ANYOF:
        while (*scan != '\0' && std::strchr(opnd, *scan) != nullptr) scan++;
        break;
      default:
        while (*scan != '\0' && std::strchr(opnd, *scan) == nullptr) scan++;
        break;
    }
    size_t count = static_cast<size_t>(scan - input_);
    input_ = scan;
    return count;
  }

  // On success input_ is the end of the match. On failure it may have moved, so callers that try
  // something else restore it first.
  bool Match(const unsigned char *scan) {
    while (scan != nullptr) {
      if (++steps_ > budget_) throw OverBudget{};
      const unsigned char *next = Next(scan);
      int op = Op(scan);
      switch (op) {
        case ZN_RE_BOL:
          if (input_ != bol_) return false;
          break;
        case ZN_RE_EOL:
          if (*input_ != '\0') return false;
          break;
        case ZN_RE_ANY:
          if (*input_ == '\0') return false;
          input_++;
          break;
        case ZN_RE_EXACTLY: {
          size_t len = std::strlen(Text(scan));
          if (std::strncmp(Text(scan), input_, len) != 0) return false;
          input_ += len;
          break;
        }
        case ZN_RE_ANYOF:
          if (*input_ == '\0' || std::strchr(Text(scan), *input_) == nullptr) return false;
          input_++;
          break;
        case ZN_RE_ANYBUT:
          if (*input_ == '\0' || std::strchr(Text(scan), *input_) != nullptr) return false;
          input_++;
          break;
        case ZN_RE_NOTHING:
        case ZN_RE_BACK:
          break;
        case ZN_RE_BRANCH:
          // With no alternative left there is nothing to return to, so the loop goes on into the
          // operand without recursing.
          if (next == nullptr || Op(next) != ZN_RE_BRANCH) {
            next = scan + 3;
            break;
          }
          // The first alternative that lets the rest of the program match wins, even if a later
          // one would match more.
          do {
            const char *save = input_;
            if (Match(scan + 3)) return true;
            input_ = save;
            scan = Next(scan);
          } while (scan != nullptr && Op(scan) == ZN_RE_BRANCH);
          return false;
        case ZN_RE_STAR:
        case ZN_RE_PLUS: {
          // If a literal follows, its first character rules out hopeless positions without
          // recursing. For a*ab on "aaab", three are taken, "b" is not "a", one is given back, and
          // "ab" matches.
          char nextch = next != nullptr && Op(next) == ZN_RE_EXACTLY ? *Text(next) : '\0';
          size_t min = op == ZN_RE_STAR ? 0 : 1;
          const char *save = input_;
          size_t count = Repeat(scan + 3);
          while (count >= min) {
            if ((nextch == '\0' || *input_ == nextch) && Match(next)) return true;
            // count is unsigned, so decrementing 0 would wrap round and keep the loop going.
            if (count == 0) break;
            count--;
            input_ = save + count;
          }
          return false;
        }
        case ZN_RE_END:
          return true;
        default: {
          bool open = op < ZN_RE_CLOSE;
          int n = open ? op - ZN_RE_OPEN : op - ZN_RE_CLOSE;
          const char *save = input_;
          if (!Match(next)) return false;
          const char **slot = open ? &startp_[n] : &endp_[n];
          // Slots are filled while successful calls return, innermost first. In a repeated group
          // the last repetition therefore sets the slot, and earlier ones find it taken.
          if (*slot == nullptr) *slot = save;
          return true;
        }
      }
      scan = next;
    }
    return false;
  }

  size_t budget_, steps_ = 0;
  const char *bol_ = nullptr, *input_ = nullptr;
  const char **startp_ = nullptr, **endp_ = nullptr;
};

}  // namespace zntest

#endif
