// znRegexp: regular expressions as a byte program, matched by recursive backtracking.
//
// A program is the magic byte followed by nodes: op (1 byte), next (2 bytes, high byte
// first; 0 for none; for BACK the distance backwards, otherwise forwards) and an operand
// (a terminated string for EXACTLY, ANYOF and ANYBUT; the governed nodes for BRANCH, STAR
// and PLUS).  Compiling runs the same parser twice: the first pass only counts bytes, so
// the block is allocated once at its final size and the second pass writes into it.
#include "znlib/znRegexp.h"

#include <cstddef>
#include <cstring>

#include "znlib/znErr.h"
#include "znlib/znMem.h"

namespace {

// Piece flags.
constexpr int kHasWidth = 1;  // never matches the empty string
constexpr int kSimple = 2;    // exactly one character wide
constexpr int kStarStart = 4; // starts with a piece under * or ?

constexpr long kMaxProgram = 32767;  // offsets are 16-bit
constexpr const char *kMeta = "^$.[()|?+*\\";

[[noreturn]] void Fail(const char *text) {
  znErrRaiseText(ZN_ERR_DATA, "znRegexp", ZN_SEV_ERROR, text);
}

bool IsMult(char c) { return c == '*' || c == '+' || c == '?'; }

int Op(const unsigned char *p) { return p[0]; }
const unsigned char *Operand(const unsigned char *p) { return p + 3; }
const char *OperandText(const unsigned char *p) {
  return reinterpret_cast<const char *>(p + 3);
}

const unsigned char *Next(const unsigned char *p) {
  int offset = (p[1] << 8) | p[2];
  if (offset == 0) return nullptr;
  return Op(p) == ZN_RE_BACK ? p - offset : p + offset;
}

// Compiler state for one call.  Nodes are addressed by their offset in the program, so the
// counting pass (no program yet) runs exactly the same code.
struct Compiler {
  const char *parse;
  int groups = 1;
  unsigned char *code = nullptr;  // null during the counting pass
  long pos = 0;

  bool Emitting() const { return code != nullptr; }

  long Node(int op) {
    long at = pos;
    if (Emitting()) {
      code[pos] = static_cast<unsigned char>(op);
      code[pos + 1] = code[pos + 2] = 0;
    }
    pos += 3;
    return at;
  }

  void Byte(int c) {
    if (Emitting()) code[pos] = static_cast<unsigned char>(c);
    pos++;
  }

  // Puts a node in front of the operand that starts at opnd.
  void Insert(int op, long opnd) {
    if (Emitting()) {
      std::memmove(code + opnd + 3, code + opnd, static_cast<size_t>(pos - opnd));
      code[opnd] = static_cast<unsigned char>(op);
      code[opnd + 1] = code[opnd + 2] = 0;
    }
    pos += 3;
  }

  // Links the last node of the chain at p to val.
  void Tail(long p, long val) {
    if (!Emitting()) return;
    long scan = p;
    for (;;) {
      const unsigned char *next = Next(code + scan);
      if (next == nullptr) break;
      scan = next - code;
    }
    long offset = code[scan] == ZN_RE_BACK ? scan - val : val - scan;
    code[scan + 1] = static_cast<unsigned char>((offset >> 8) & 0xff);
    code[scan + 2] = static_cast<unsigned char>(offset & 0xff);
  }

  // Tail on the operand of a BRANCH; nothing for other nodes.
  void OpTail(long p, long val) {
    if (!Emitting() || code[p] != ZN_RE_BRANCH) return;
    Tail(p + 3, val);
  }

  long Expression(bool paren, int *flags);
  long Branch(int *flags);
  long Piece(int *flags);
  long Atom(int *flags);
  void Set();
};

long Compiler::Expression(bool paren, int *flags) {
  *flags = kHasWidth;
  long ret = -1;
  int group = 0;
  if (paren) {
    if (groups >= ZN_REGEXP_NSUB) Fail("too many ()");
    group = groups++;
    ret = Node(ZN_RE_OPEN + group);
  }

  int f;
  long br = Branch(&f);
  if (ret >= 0)
    Tail(ret, br);
  else
    ret = br;
  if (!(f & kHasWidth)) *flags &= ~kHasWidth;
  *flags |= f & kStarStart;
  while (*parse == '|') {
    parse++;
    br = Branch(&f);
    Tail(ret, br);
    if (!(f & kHasWidth)) *flags &= ~kHasWidth;
    *flags |= f & kStarStart;
  }

  long ender = Node(paren ? ZN_RE_CLOSE + group : ZN_RE_END);
  Tail(ret, ender);
  if (Emitting()) {
    for (const unsigned char *b = code + ret; b != nullptr; b = Next(b)) OpTail(b - code, ender);
  }

  if (paren) {
    if (*parse++ != ')') Fail("unmatched ()");
  } else if (*parse != '\0') {
    Fail(*parse == ')' ? "unmatched ()" : "junk on end");
  }
  return ret;
}

long Compiler::Branch(int *flags) {
  *flags = 0;
  long ret = Node(ZN_RE_BRANCH);
  long chain = -1;
  while (*parse != '\0' && *parse != '|' && *parse != ')') {
    int f;
    long latest = Piece(&f);
    *flags |= f & kHasWidth;
    if (chain < 0)
      *flags |= f & kStarStart;
    else
      Tail(chain, latest);
    chain = latest;
  }
  if (chain < 0) Node(ZN_RE_NOTHING);
  return ret;
}

long Compiler::Piece(int *flags) {
  int f;
  long ret = Atom(&f);
  char op = *parse;
  if (!IsMult(op)) {
    *flags = f;
    return ret;
  }
  if (!(f & kHasWidth) && op != '?') Fail("*+ operand could be empty");
  *flags = op != '+' ? kStarStart : kHasWidth;

  if (op == '*' && (f & kSimple)) {
    Insert(ZN_RE_STAR, ret);
  } else if (op == '*') {
    // x* as (x BACK | nothing): the loop takes x as often as it can.
    Insert(ZN_RE_BRANCH, ret);
    OpTail(ret, Node(ZN_RE_BACK));
    OpTail(ret, ret);
    Tail(ret, Node(ZN_RE_BRANCH));
    Tail(ret, Node(ZN_RE_NOTHING));
  } else if (op == '+' && (f & kSimple)) {
    Insert(ZN_RE_PLUS, ret);
  } else if (op == '+') {
    // x+ as x (BACK | nothing).
    long next = Node(ZN_RE_BRANCH);
    Tail(ret, next);
    Tail(Node(ZN_RE_BACK), ret);
    Tail(next, Node(ZN_RE_BRANCH));
    Tail(ret, Node(ZN_RE_NOTHING));
  } else {
    // x? as (x | nothing).
    Insert(ZN_RE_BRANCH, ret);
    Tail(ret, Node(ZN_RE_BRANCH));
    long next = Node(ZN_RE_NOTHING);
    Tail(ret, next);
    OpTail(ret, next);
  }
  parse++;
  if (IsMult(*parse)) Fail("nested *?+");
  return ret;
}

// A bracket set; parse is just behind the '['.
void Compiler::Set() {
  if (*parse == ']' || *parse == '-') Byte(*parse++);
  while (*parse != '\0' && *parse != ']') {
    if (*parse != '-') {
      Byte(*parse++);
      continue;
    }
    parse++;
    if (*parse == ']' || *parse == '\0') {
      Byte('-');
      continue;
    }
    // The range's first character is already a member; add the codes after it.
    int from = static_cast<unsigned char>(parse[-2]) + 1;
    int to = static_cast<unsigned char>(*parse);
    if (from > to + 1) Fail("invalid [] range");
    for (; from <= to; from++) Byte(from);
    parse++;
  }
  Byte('\0');
  if (*parse != ']') Fail("unmatched []");
  parse++;
}

long Compiler::Atom(int *flags) {
  *flags = 0;
  long ret;
  switch (*parse++) {
    case '^':
      return Node(ZN_RE_BOL);
    case '$':
      return Node(ZN_RE_EOL);
    case '.':
      *flags |= kHasWidth | kSimple;
      return Node(ZN_RE_ANY);
    case '[':
      if (*parse == '^') {
        ret = Node(ZN_RE_ANYBUT);
        parse++;
      } else {
        ret = Node(ZN_RE_ANYOF);
      }
      Set();
      *flags |= kHasWidth | kSimple;
      return ret;
    case '(': {
      int f;
      ret = Expression(true, &f);
      *flags |= f & (kHasWidth | kStarStart);
      return ret;
    }
    case '\0':
    case '|':
    case ')':
      Fail("internal urp");
    case '?':
    case '+':
    case '*':
      Fail("?+* follows nothing");
    case '\\':
      if (*parse == '\0') Fail("trailing \\");
      ret = Node(ZN_RE_EXACTLY);
      Byte(*parse++);
      Byte('\0');
      *flags |= kHasWidth | kSimple;
      return ret;
    default: {
      parse--;
      size_t len = std::strcspn(parse, kMeta);
      if (len == 0) Fail("internal disaster");
      if (len > 1 && IsMult(parse[len])) len--;  // the quantifier takes the last character
      *flags |= kHasWidth;
      if (len == 1) *flags |= kSimple;
      ret = Node(ZN_RE_EXACTLY);
      while (len-- > 0) Byte(*parse++);
      Byte('\0');
      return ret;
    }
  }
}

// Matcher state for one call of znRegexpExec.
struct Matcher {
  const char *input;
  const char *bol;
  const char **startp;
  const char **endp;

  bool Match(const unsigned char *scan);
  size_t Repeat(const unsigned char *node);
  bool Try(const unsigned char *program, const char *at);
};

size_t Matcher::Repeat(const unsigned char *node) {
  const char *scan = input;
  const char *opnd = OperandText(node);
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
    case ZN_RE_ANYBUT:
      while (*scan != '\0' && std::strchr(opnd, *scan) == nullptr) scan++;
      break;
    default:
      Fail("internal foulup");
  }
  size_t count = static_cast<size_t>(scan - input);
  input = scan;
  return count;
}

bool Matcher::Match(const unsigned char *scan) {
  while (scan != nullptr) {
    const unsigned char *next = Next(scan);
    int op = Op(scan);
    switch (op) {
      case ZN_RE_BOL:
        if (input != bol) return false;
        break;
      case ZN_RE_EOL:
        if (*input != '\0') return false;
        break;
      case ZN_RE_ANY:
        if (*input == '\0') return false;
        input++;
        break;
      case ZN_RE_EXACTLY: {
        const char *opnd = OperandText(scan);
        if (*opnd != *input) return false;
        size_t len = std::strlen(opnd);
        if (len > 1 && std::strncmp(opnd, input, len) != 0) return false;
        input += len;
        break;
      }
      case ZN_RE_ANYOF:
        if (*input == '\0' || std::strchr(OperandText(scan), *input) == nullptr) return false;
        input++;
        break;
      case ZN_RE_ANYBUT:
        if (*input == '\0' || std::strchr(OperandText(scan), *input) != nullptr) return false;
        input++;
        break;
      case ZN_RE_NOTHING:
      case ZN_RE_BACK:
        break;
      case ZN_RE_BRANCH: {
        if (next == nullptr || Op(next) != ZN_RE_BRANCH) {
          next = Operand(scan);  // a single alternative needs no recursion
          break;
        }
        do {
          const char *save = input;
          if (Match(Operand(scan))) return true;
          input = save;
          scan = Next(scan);
        } while (scan != nullptr && Op(scan) == ZN_RE_BRANCH);
        return false;
      }
      case ZN_RE_STAR:
      case ZN_RE_PLUS: {
        // Count the repeated character in one sweep, then give back one at a time.
        char nextch = '\0';
        if (next != nullptr && Op(next) == ZN_RE_EXACTLY) nextch = *OperandText(next);
        size_t min = op == ZN_RE_STAR ? 0 : 1;
        const char *save = input;
        size_t count = Repeat(Operand(scan));
        while (count >= min) {
          if (nextch == '\0' || *input == nextch) {
            if (Match(next)) return true;
          }
          if (count == 0) break;
          count--;
          input = save + count;
        }
        return false;
      }
      case ZN_RE_END:
        return true;
      default:
        if (op > ZN_RE_OPEN && op < ZN_RE_OPEN + ZN_REGEXP_NSUB) {
          int n = op - ZN_RE_OPEN;
          const char *save = input;
          if (!Match(next)) return false;
          if (startp[n] == nullptr) startp[n] = save;
          return true;
        }
        if (op > ZN_RE_CLOSE && op < ZN_RE_CLOSE + ZN_REGEXP_NSUB) {
          int n = op - ZN_RE_CLOSE;
          const char *save = input;
          if (!Match(next)) return false;
          if (endp[n] == nullptr) endp[n] = save;
          return true;
        }
        Fail("memory corruption");
    }
    scan = next;
  }
  Fail("corrupted pointers");
}

bool Matcher::Try(const unsigned char *program, const char *at) {
  input = at;
  for (int i = 0; i < ZN_REGEXP_NSUB; i++) startp[i] = endp[i] = nullptr;
  if (!Match(program + 1)) return false;
  startp[0] = at;
  endp[0] = input;
  return true;
}

}  // namespace

extern "C" {

znRegexpT *znRegexpCompile(const char *pattern) {
  if (pattern == nullptr) Fail("NULL argument");

  Compiler counter;
  counter.parse = pattern;
  counter.Byte(ZN_REGEXP_MAGIC);
  int flags;
  counter.Expression(false, &flags);
  if (counter.pos >= kMaxProgram) Fail("regexp too big");

  size_t bytes = offsetof(znRegexpT, program) + static_cast<size_t>(counter.pos);
  auto *re = static_cast<znRegexpT *>(znMemAlloc(static_cast<DWORD>(bytes), "znRegexpT"));
  Compiler writer;
  writer.parse = pattern;
  writer.code = re->program;
  writer.Byte(ZN_REGEXP_MAGIC);
  writer.Expression(false, &flags);

  re->start = '\0';
  re->anchored = 0;
  re->required = nullptr;
  re->requiredLength = 0;
  const unsigned char *scan = re->program + 1;  // the top-level BRANCH
  if (Op(Next(scan)) == ZN_RE_END) {
    scan = Operand(scan);
    if (Op(scan) == ZN_RE_EXACTLY)
      re->start = *OperandText(scan);
    else if (Op(scan) == ZN_RE_BOL)
      re->anchored = 1;
    // A pattern that starts with a loop gets no help from the start character, so find the
    // longest literal every match must contain and look for it before any attempt.
    if (flags & kStarStart) {
      const char *longest = nullptr;
      size_t len = 0;
      for (; scan != nullptr; scan = Next(scan)) {
        if (Op(scan) == ZN_RE_EXACTLY && std::strlen(OperandText(scan)) >= len) {
          longest = OperandText(scan);
          len = std::strlen(longest);
        }
      }
      re->required = longest;
      re->requiredLength = static_cast<int32_t>(len);
    }
  }
  return re;
}

int znRegexpExec(const znRegexpT *re, const char **match, const char *subject) {
  if (re == nullptr || match == nullptr || subject == nullptr) Fail("NULL parameter");
  if (re->program[0] != ZN_REGEXP_MAGIC) Fail("corrupted program");

  if (re->required != nullptr) {
    const char *s = subject;
    size_t len = static_cast<size_t>(re->requiredLength);
    while ((s = std::strchr(s, re->required[0])) != nullptr) {
      if (std::strncmp(s, re->required, len) == 0) break;
      s++;
    }
    if (s == nullptr) return 0;
  }

  Matcher m;
  m.bol = subject;
  m.startp = match;
  m.endp = match + ZN_REGEXP_NSUB;
  if (re->anchored) return m.Try(re->program, subject) ? 1 : 0;
  if (re->start != '\0') {
    for (const char *s = subject; (s = std::strchr(s, re->start)) != nullptr; s++) {
      if (m.Try(re->program, s)) return 1;
    }
    return 0;
  }
  const char *s = subject;
  do {
    if (m.Try(re->program, s)) return 1;
  } while (*s++ != '\0');
  return 0;
}

void znRegexpFree(znRegexpT *re) { znMemFree(re); }

int znRegexpGroupCopy(const char **match, int group, char *dst, int capacity) {
  if (dst == nullptr || capacity < 1) return 0;
  dst[0] = '\0';
  if (match == nullptr || group < 0 || group >= ZN_REGEXP_NSUB) return 0;
  const char *from = match[group];
  const char *to = match[ZN_REGEXP_NSUB + group];
  if (from == nullptr || to == nullptr || to <= from) return 0;
  size_t len = static_cast<size_t>(to - from);
  int result = 1;
  if (len > static_cast<size_t>(capacity) - 1) {
    len = static_cast<size_t>(capacity) - 1;
    result = -1;
  }
  std::memcpy(dst, from, len);
  dst[len] = '\0';
  return result;
}

}  // extern "C"
