// znRegexp: regular expressions as a byte program, matched by backtracking.
//
// A program is the magic byte followed by nodes: op (1 byte), next (2 bytes, high byte
// first; 0 for none; for BACK the distance backwards, otherwise forwards) and an operand
// (a terminated string for EXACTLY, ANYOF and ANYBUT; the governed nodes for BRANCH, STAR
// and PLUS).  Compiling runs the same parser twice: the first pass only counts bytes, so
// the block is allocated once at its final size and the second pass writes into it.
#include "znlib/znRegexp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "win32/invariant.h"
#include "znlib/znErr.h"
#include "znlib/znMem.h"

namespace {

// Piece flags.
constexpr int kHasWidth = 1;   // never matches the empty string
constexpr int kSimple = 2;     // exactly one character wide
constexpr int kStarStart = 4;  // starts with a piece under * or ?

constexpr long kMaxProgram = 32767;  // offsets are 16-bit
constexpr const char *kMeta = "^$.[()|?+*\\";

[[noreturn]] void Fail(const char *text) {
  znErrRaiseText(ZN_ERR_DATA, "znRegexp", ZN_SEV_ERROR, text);
}

bool IsMult(char c) { return c == '*' || c == '+' || c == '?'; }

int Op(const unsigned char *p) { return p[0]; }
const unsigned char *Operand(const unsigned char *p) { return p + 3; }
const char *OperandText(const unsigned char *p) { return reinterpret_cast<const char *>(p + 3); }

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

// Matching.  The matcher walks the program with an explicit stack of choice points on the heap,
// so its depth never depends on the length of the subject.  The engine keeps no counters and
// groups never steer a match, so whether the rest of the program matches from a given node and
// position does not depend on how the walk got there: a choice that failed once fails again.
// Once a search backtracks heavily, such failures are remembered in a bit set of (choice node,
// position), which bounds the work by the program's length times the subject's.

// Stack entries.  The top word of an entry holds its kind (3 bits), a node offset (15 bits:
// programs stay below 32767 bytes) and a subject offset; a loop pushes an entry or two per
// pass, so they are kept to one word where they can be.
enum : uint64_t {
  kAlt = 1,     // the next alternative of a BRANCH chain to try, and where
  kMark = 2,    // a BRANCH chain whose alternatives are all tried once this entry is reached
  kRepeat = 3,  // a STAR or PLUS running its continuation at a count; the word below is the
                // lowest count's position
  kUndo = 4,    // a group position to restore: slot (5 bits), old value (0 for none, else
                // offset + 1)
};
constexpr int kNodeBits = 15;
constexpr int kAtShift = 3 + kNodeBits;
constexpr uint64_t kMaxAt = (uint64_t{1} << (64 - kAtShift)) - 1;

constexpr size_t kStackSmall = 1024;                // words kept without allocation
constexpr size_t kMemoSmall = 512;                  // words of memo kept without allocation
constexpr size_t kMemoBits = size_t{1} << 28;       // largest memo (32 MB); beyond it, no memo
constexpr size_t kMemoAfter = 64;                   // work before the memo starts
constexpr size_t kSlotTable = kMaxProgram / 3 + 1;  // nodes lie at least 3 bytes apart
constexpr size_t kMaxStack = 0xFFFFFFF0u / sizeof(uint64_t);  // what one block can hold

uint64_t gStackSmall[kStackSmall];
uint64_t gMemoSmall[kMemoSmall];
// Working areas that grew; kept for the next match while matches still use a fair share of
// them, since growing them again costs more than the match itself.
uint64_t *gStack = gStackSmall;
size_t gStackWords = kStackSmall;
uint64_t *gMemo = gMemoSmall;
size_t gMemoWords = kMemoSmall;
uint32_t gSlotGen[kSlotTable];
uint32_t gSlotOf[kSlotTable];
uint32_t gGeneration;
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

bool IsGroupOp(int op) {
  return (op > ZN_RE_OPEN && op < ZN_RE_OPEN + ZN_REGEXP_NSUB) ||
         (op > ZN_RE_CLOSE && op < ZN_RE_CLOSE + ZN_REGEXP_NSUB);
}

// Whether the single-character operand of a STAR or PLUS takes c (c is never the terminator).
bool Takes(const unsigned char *opnd, char c) {
  switch (Op(opnd)) {
    case ZN_RE_ANY:
      return true;
    case ZN_RE_EXACTLY:
      return c == *OperandText(opnd);
    case ZN_RE_ANYOF:
      return std::strchr(OperandText(opnd), c) != nullptr;
    default:
      return std::strchr(OperandText(opnd), c) == nullptr;
  }
}

// The first alternative of the BRANCH chain from alt on that can begin with c, or null: an
// alternative that starts with a literal of another first character fails at once.
inline __attribute__((always_inline)) const unsigned char *Viable(const unsigned char *alt,
                                                                  char c) {
  for (; alt != nullptr && Op(alt) == ZN_RE_BRANCH; alt = Next(alt)) {
    const unsigned char *p = Operand(alt);
    while (p != nullptr && IsGroupOp(Op(p))) p = Next(p);
    if (p == nullptr || Op(p) != ZN_RE_EXACTLY || *OperandText(p) == c) return alt;
  }
  return nullptr;
}

// The longest literal on the path that every match takes (the main sequence of the program,
// stepping over alternations and optional parts), or null.
const char *MustContain(const unsigned char *node, size_t *length) {
  const char *best = nullptr;
  *length = 0;
  for (int steps = 0; node != nullptr && steps < 4096; steps++) {
    int op = Op(node);
    const unsigned char *next = Next(node);
    if (op == ZN_RE_BRANCH) {
      if (next == nullptr || Op(next) != ZN_RE_BRANCH) {
        node = Operand(node);
        continue;
      }
      while (next != nullptr && Op(next) == ZN_RE_BRANCH) next = Next(next);
    } else if (op == ZN_RE_EXACTLY) {
      size_t len = std::strlen(OperandText(node));
      if (len > *length) {
        best = OperandText(node);
        *length = len;
      }
    } else if (op != ZN_RE_BOL && op != ZN_RE_EOL && op != ZN_RE_ANY && op != ZN_RE_ANYOF &&
               op != ZN_RE_ANYBUT && op != ZN_RE_NOTHING && op != ZN_RE_STAR && op != ZN_RE_PLUS &&
               !IsGroupOp(op)) {
      break;  // END, or a node this walk does not know
    }
    node = next;
  }
  return best;
}

// Where the last occurrence of lit (len bytes) in s (n bytes) begins, or null.
const char *LastOccurrence(const char *s, size_t n, const char *lit, size_t len) {
  if (len > n) return nullptr;
  for (size_t end = n - len + 1; end > 0;) {
    const char *p = static_cast<const char *>(memrchr(s, lit[0], end));
    if (p == nullptr) return nullptr;
    if (std::memcmp(p, lit, len) == 0) return p;
    end = static_cast<size_t>(p - s);
  }
  return nullptr;
}

// Moves over the run of characters that the set operand (ANYOF or ANYBUT) takes; a long run
// goes through a table of the set.
const char *SweepSet(const unsigned char *opnd, const char *at) {
  for (int k = 0; k < 8; k++, at++) {
    if (*at == '\0' || !Takes(opnd, *at)) return at;
  }
  bool taken[256];
  bool any = Op(opnd) == ZN_RE_ANYBUT;
  std::memset(taken, any, sizeof taken);
  for (const char *c = OperandText(opnd); *c != '\0'; c++)
    taken[static_cast<unsigned char>(*c)] = !any;
  taken[0] = false;
  while (taken[static_cast<unsigned char>(*at)]) at++;
  return at;
}

struct Matcher {
  const unsigned char *program;
  const char *bol;
  bool groups = false;    // keep group positions (only for the attempt that is reported)
  bool sawGroup = false;  // the walk passed an OPEN or CLOSE node
  const char *caps[ZN_REGEXP_NPOS];
  const char *end = nullptr;  // where the last successful attempt ended

  uint64_t *stack = gStack;
  size_t capacity = gStackWords;
  size_t sp = 0, peak = 0;

  size_t spent = 0, reach = 0;
  bool memoOn = false;
  size_t length = 0;  // subject length, known once the memo is on
  size_t wordsPerSlot = 0;
  uint64_t *memo = gMemo;
  size_t memoWords = gMemoWords;
  uint32_t slots = 0;

  ~Matcher() {
    gStack = stack;
    gStackWords = capacity;
    if (stack != gStackSmall && peak < capacity / 8) {
      znMemFree(stack);
      gStack = gStackSmall;
      gStackWords = kStackSmall;
    }
    gMemo = memo;
    gMemoWords = memoWords;
    if (memo != gMemoSmall && static_cast<size_t>(slots) * wordsPerSlot < memoWords / 8) {
      znMemFree(memo);
      gMemo = gMemoSmall;
      gMemoWords = kMemoSmall;
    }
  }

  void Grow(size_t need) {
    if (need > kMaxStack) Fail("subject too long to backtrack");
    size_t words = capacity;
    while (words < need) words = words > kMaxStack / 2 ? kMaxStack : words * 2;
    auto bytes = static_cast<DWORD>(words * sizeof(uint64_t));
    uint64_t *bigger;
    if (stack == gStackSmall) {
      bigger = static_cast<uint64_t *>(znMemAlloc(bytes, "znRegexp stack"));
      std::memcpy(bigger, stack, sp * sizeof(uint64_t));
    } else {
      bigger = static_cast<uint64_t *>(znMemRealloc(stack, bytes, "znRegexp stack"));
    }
    stack = bigger;
    capacity = words;
  }
  void Push(uint64_t word) {
    if (sp == capacity) Grow(sp + 1);
    stack[sp++] = word;
  }

  uint64_t Offset(const unsigned char *node) const { return static_cast<uint64_t>(node - program); }
  uint64_t Entry(uint64_t kind, const unsigned char *node, size_t at) const {
    uint64_t offset = Offset(node);
    if (offset >> kNodeBits) Fail("corrupted pointers");  // a link led out of the program
    if (at > kMaxAt) Fail("subject too long to backtrack");
    return kind | offset << 3 | static_cast<uint64_t>(at) << kAtShift;
  }
  const unsigned char *NodeOf(uint64_t entry) const {
    return program + ((entry >> 3) & ((uint64_t{1} << kNodeBits) - 1));
  }
  static size_t AtOf(uint64_t entry) { return static_cast<size_t>(entry >> kAtShift); }
  size_t At(const char *p) const { return static_cast<size_t>(p - bol); }

  // ---- memo of failed (node, position) pairs ----

  void StartMemo() {
    memoOn = true;
    length = std::strlen(bol);
    wordsPerSlot = (length + 1 + 63) / 64;
    if (++gGeneration == 0) {
      std::memset(gSlotGen, 0, sizeof gSlotGen);
      gGeneration = 1;
    }
  }
  // The node's row in the memo, or kNoSlot when it has none (too big, or a stray node).
  uint32_t Slot(const unsigned char *node) {
    size_t key = Offset(node) / 3;
    if (key >= kSlotTable) return kNoSlot;
    if (gSlotGen[key] == gGeneration) return gSlotOf[key];
    gSlotGen[key] = gGeneration;
    uint32_t slot = kNoSlot;
    size_t need = (static_cast<size_t>(slots) + 1) * wordsPerSlot;
    if (need * 64 <= kMemoBits) {
      if (need > memoWords) {
        size_t words = memoWords;
        while (words < need) words *= 2;
        auto bytes = static_cast<DWORD>(words * sizeof(uint64_t));
        if (memo == gMemoSmall) {
          auto *bigger = static_cast<uint64_t *>(znMemAlloc(bytes, "znRegexp memo"));
          std::memcpy(bigger, memo, static_cast<size_t>(slots) * wordsPerSlot * sizeof(uint64_t));
          memo = bigger;
        } else {
          memo = static_cast<uint64_t *>(znMemRealloc(memo, bytes, "znRegexp memo"));
        }
        memoWords = words;
      }
      slot = slots++;
      std::memset(memo + static_cast<size_t>(slot) * wordsPerSlot, 0,
                  wordsPerSlot * sizeof(uint64_t));
    }
    gSlotOf[key] = slot;
    return slot;
  }
  // A row exists for every slot handed out, and holds a bit for each subject position.
  bool InMemo(uint32_t slot, size_t at) const {
    return slot < slots && static_cast<size_t>(slots) * wordsPerSlot <= memoWords &&
           at < wordsPerSlot * 64;
  }
  bool Failed(uint32_t slot, size_t at) const {
    TOLVEN_INVARIANT(InMemo(slot, at));
    size_t bit = static_cast<size_t>(slot) * wordsPerSlot * 64 + at;
    return (memo[bit / 64] >> (bit % 64)) & 1;
  }
  void SetFailed(uint32_t slot, size_t at) {
    TOLVEN_INVARIANT(InMemo(slot, at));
    size_t bit = static_cast<size_t>(slot) * wordsPerSlot * 64 + at;
    memo[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  // Marks positions [from, to) of a STAR or PLUS as failed.
  void SetFailedRange(const unsigned char *node, size_t from, size_t to) {
    if (!memoOn || from >= to) return;
    uint32_t slot = Slot(node);
    if (slot == kNoSlot) return;
    for (size_t at = from; at < to; at++) SetFailed(slot, at);
  }
  // Counts work done without the memo (backtracks and characters swept); once it exceeds a
  // few times the length of subject seen so far, the search is repeating itself.
  void Spent(size_t work, size_t at) {
    if (at > reach) reach = at;
    spent += work;
    if (!memoOn && spent > kMemoAfter + 4 * reach) StartMemo();
  }

  // ---- repeats ----

  // The highest count position in [lo, hi] from which the continuation can match, or null.
  // The continuation starts at next; group nodes in front of it neither consume nor fail.
  const char *Candidate(const unsigned char *next, const char *lo, const char *hi) const {
    while (next != nullptr && IsGroupOp(Op(next))) next = Next(next);
    if (next != nullptr && Op(next) == ZN_RE_EXACTLY) {
      const void *at = memrchr(lo, *OperandText(next), static_cast<size_t>(hi - lo) + 1);
      return static_cast<const char *>(at);
    }
    if (next != nullptr && Op(next) == ZN_RE_EOL) return *hi == '\0' ? hi : nullptr;
    return hi;
  }

  bool Run(const unsigned char *scan, const char *in);
};

bool Matcher::Run(const unsigned char *scan, const char *in) {
  sp = 0;
  for (;;) {
    if (scan == nullptr) Fail("corrupted pointers");
    const unsigned char *next = Next(scan);
    int op = Op(scan);
    switch (op) {
      case ZN_RE_END:
        if (sp > peak) peak = sp;
        end = in;
        return true;
      case ZN_RE_BOL:
        if (in != bol) goto fail;
        break;
      case ZN_RE_EOL:
        if (*in != '\0') goto fail;
        break;
      case ZN_RE_ANY:
        if (*in == '\0') goto fail;
        in++;
        break;
      case ZN_RE_EXACTLY: {
        const char *opnd = OperandText(scan);
        const char *at = in;
        while (*opnd != '\0' && *opnd == *at) opnd++, at++;
        if (*opnd != '\0') goto fail;
        in = at;
        break;
      }
      case ZN_RE_ANYOF:
        if (*in == '\0' || std::strchr(OperandText(scan), *in) == nullptr) goto fail;
        in++;
        break;
      case ZN_RE_ANYBUT:
        if (*in == '\0' || std::strchr(OperandText(scan), *in) != nullptr) goto fail;
        in++;
        break;
      case ZN_RE_NOTHING:
      case ZN_RE_BACK:
        break;
      case ZN_RE_BRANCH:
        if (next == nullptr || Op(next) != ZN_RE_BRANCH) {
          next = Operand(scan);  // a single alternative is no choice
          break;
        }
        {
          if (memoOn) {
            uint32_t slot = Slot(scan);
            if (slot != kNoSlot && Failed(slot, At(in))) goto fail;
          }
          const unsigned char *alt = Viable(scan, *in);
          if (alt == nullptr) goto fail;
          if (memoOn) Push(Entry(kMark, scan, At(in)));
          const unsigned char *more = Viable(Next(alt), *in);
          if (more != nullptr) Push(Entry(kAlt, more, At(in)));
          next = Operand(alt);
        }
        break;
      case ZN_RE_STAR:
      case ZN_RE_PLUS: {
        // Take the operand as often as it goes, then give back one at a time; a count whose
        // continuation failed before (memo) or cannot start at its position is skipped.
        const unsigned char *opnd = Operand(scan);
        int rop = Op(opnd);
        if (rop != ZN_RE_ANY && rop != ZN_RE_EXACTLY && rop != ZN_RE_ANYOF && rop != ZN_RE_ANYBUT)
          Fail("internal foulup");
        const char *lo = in;
        if (op == ZN_RE_PLUS) {
          if (*in == '\0' || !Takes(opnd, *in)) goto fail;
          lo = in + 1;
        }
        const char *hi = lo;
        uint32_t slot = memoOn ? Slot(scan) : kNoSlot;
        if (slot != kNoSlot) {
          while (!Failed(slot, At(hi)) && *hi != '\0' && Takes(opnd, *hi)) hi++;
          if (Failed(slot, At(hi))) {
            if (hi == lo) goto fail;
            hi--;
          }
        } else {
          if (rop == ZN_RE_ANY) {
            hi += std::strlen(hi);
          } else if (rop == ZN_RE_EXACTLY) {
            for (char c = *OperandText(opnd); *hi == c;) hi++;
          } else {
            hi = SweepSet(opnd, hi);
          }
          Spent(static_cast<size_t>(hi - lo), At(hi));
        }
        const char *at = Candidate(next, lo, hi);
        if (at == nullptr) {
          SetFailedRange(scan, At(lo), At(hi) + 1);
          goto fail;
        }
        SetFailedRange(scan, At(at) + 1, At(hi) + 1);
        Push(At(lo));
        Push(Entry(kRepeat, scan, At(at)));
        in = at;
        break;
      }
      default:
        if (!IsGroupOp(op)) Fail("memory corruption");
        sawGroup = true;
        if (groups) {
          int slot = op > ZN_RE_CLOSE ? ZN_REGEXP_NSUB + op - ZN_RE_CLOSE : op - ZN_RE_OPEN;
          if (sp != 0) {
            uint64_t old = caps[slot] == nullptr ? 0 : At(caps[slot]) + 1;
            Push(kUndo | static_cast<uint64_t>(slot) << 3 | old << 8);
          }
          caps[slot] = in;
        }
        break;
    }
    scan = next;
    continue;

  fail:
    if (sp > peak) peak = sp;  // the stack only grows between failures
    for (;;) {
      if (sp == 0) return false;
      uint64_t tag = stack[--sp];
      switch (tag & 7) {
        case kUndo: {
          uint64_t old = tag >> 8;
          caps[(tag >> 3) & 31] = old == 0 ? nullptr : bol + (old - 1);
          continue;
        }
        case kMark: {
          if (memoOn) {
            uint32_t slot = Slot(NodeOf(tag));
            if (slot != kNoSlot) SetFailed(slot, AtOf(tag));
          }
          continue;
        }
        case kAlt: {
          size_t at = AtOf(tag);
          Spent(1, at);
          const unsigned char *alt = NodeOf(tag);
          in = bol + at;
          const unsigned char *more = Viable(Next(alt), *in);
          if (more != nullptr) Push(Entry(kAlt, more, at));
          scan = Operand(alt);
          break;
        }
        case kRepeat: {
          size_t cur = AtOf(tag);
          size_t low = stack[--sp];
          Spent(1, cur);
          const unsigned char *node = NodeOf(tag);
          const unsigned char *cont = Next(node);
          const char *at = cur > low ? Candidate(cont, bol + low, bol + cur - 1) : nullptr;
          if (at == nullptr) {
            SetFailedRange(node, low, cur + 1);
            continue;
          }
          SetFailedRange(node, At(at) + 1, cur + 1);
          Push(low);
          Push(Entry(kRepeat, node, At(at)));
          in = at;
          scan = cont;
          break;
        }
        default:
          Fail("corrupted pointers");
      }
      break;
    }
  }
}

// The bytes at which an attempt can begin to match, the terminator standing for the end of
// the subject; false when no byte can be ruled out.  Only attempts after the first use it, so
// a path through BOL adds nothing.
void AddTaken(const unsigned char *opnd, bool *set) {
  const char *text = OperandText(opnd);
  switch (Op(opnd)) {
    case ZN_RE_EXACTLY:
      set[static_cast<unsigned char>(*text)] = true;
      break;
    case ZN_RE_ANYOF:
      for (; *text != '\0'; text++) set[static_cast<unsigned char>(*text)] = true;
      break;
    default:  // ANY, ANYBUT
      for (int c = 1; c < 256; c++) {
        if (Op(opnd) == ZN_RE_ANY || std::strchr(text, c) == nullptr) set[c] = true;
      }
  }
}

bool FirstSet(const unsigned char *node, bool *set) {
  std::memset(set, 0, 256);
  constexpr int kWork = 256, kSteps = 4096;
  const unsigned char *work[kWork];
  int n = 0, steps = 0;
  work[n++] = node;
  while (n > 0) {
    for (const unsigned char *p = work[--n];;) {
      if (p == nullptr || ++steps > kSteps) return false;
      int op = Op(p);
      if (op == ZN_RE_BRANCH) {
        for (const unsigned char *b = Next(p); b != nullptr && Op(b) == ZN_RE_BRANCH; b = Next(b)) {
          if (n == kWork) return false;
          work[n++] = Operand(b);
        }
        p = Operand(p);
        continue;
      }
      if (op == ZN_RE_NOTHING || op == ZN_RE_BACK || IsGroupOp(op)) {
        p = Next(p);
        continue;
      }
      if (op == ZN_RE_STAR || op == ZN_RE_PLUS) {
        const unsigned char *opnd = Operand(p);
        int rop = Op(opnd);
        if (rop != ZN_RE_ANY && rop != ZN_RE_EXACTLY && rop != ZN_RE_ANYOF && rop != ZN_RE_ANYBUT)
          return false;
        AddTaken(opnd, set);
        if (op == ZN_RE_PLUS) break;
        p = Next(p);
        continue;
      }
      if (op == ZN_RE_EOL) {
        set[0] = true;
      } else if (op == ZN_RE_ANY || op == ZN_RE_EXACTLY || op == ZN_RE_ANYOF ||
                 op == ZN_RE_ANYBUT) {
        AddTaken(p, set);
      } else if (op != ZN_RE_BOL) {
        return false;  // END (an empty match) or a damaged node
      }
      break;
    }
  }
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
  m.program = re->program;
  m.bol = subject;
  const unsigned char *first = re->program + 1;
  // Every attempt clears the caller's positions, so a search that tried and failed leaves
  // them all null.
  bool cleared = false;
  auto attempt = [&](const char *at) {
    if (!cleared) {
      for (int i = 0; i < ZN_REGEXP_NPOS; i++) match[i] = nullptr;
      cleared = true;
    }
    if (m.groups) {
      for (auto &c : m.caps) c = nullptr;
    }
    m.sawGroup = false;
    return m.Run(first, at);
  };
  // Only the attempt that matched needs its groups: a search runs without them and repeats
  // the successful attempt with them (the memo makes the repeat cheap; it takes the same path).
  auto report = [&](const char *at) {
    if (!m.groups && m.sawGroup) {
      m.groups = true;
      bool again = attempt(at);
      TOLVEN_INVARIANT(again);
    }
    if (m.groups) {
      for (int i = 1; i < ZN_REGEXP_NSUB; i++) {
        match[i] = m.caps[i];
        match[ZN_REGEXP_NSUB + i] = m.caps[ZN_REGEXP_NSUB + i];
      }
    }
    match[0] = at;
    match[ZN_REGEXP_NSUB] = m.end;
    return 1;
  };

  const char *last = nullptr;  // no attempt after it can match; null: no such bound
  if (!re->anchored) {
    // A search can be long; a literal that every match contains is found much faster.  Without
    // it no attempt can match, though the attempts would have cleared the positions.
    // Every match begins at or before the last occurrence, so attempts stop there.
    size_t len;
    const char *must = MustContain(first, &len);
    if (must != nullptr) {
      last = LastOccurrence(subject, std::strlen(subject), must, len);
      if (last == nullptr) {
        if (re->start == '\0' || std::strchr(subject, re->start) != nullptr) {
          for (int i = 0; i < ZN_REGEXP_NPOS; i++) match[i] = nullptr;
        }
        return 0;
      }
    }
  }
  if (re->anchored) {
    m.groups = true;
    return attempt(subject) ? report(subject) : 0;
  }
  // The first attempt often matches: it keeps the groups at once.
  m.groups = true;
  if (re->start != '\0') {
    for (const char *s = subject; (s = std::strchr(s, re->start)) != nullptr; s++) {
      if (last != nullptr && s > last) {
        // The attempts cut off here would have cleared the positions too.
        if (!cleared) {
          for (int i = 0; i < ZN_REGEXP_NPOS; i++) match[i] = nullptr;
        }
        return 0;
      }
      if (attempt(s)) return report(s);
      m.groups = false;
    }
    return 0;
  }
  if (attempt(subject)) return report(subject);
  m.groups = false;
  if (*subject == '\0') return 0;
  bool set[256];
  if (!FirstSet(first, set)) std::memset(set, 1, sizeof set);
  bool atEnd = set[0];
  set[0] = true;  // stops the scan at the terminator
  for (const char *s = subject + 1;; s++) {
    while (!set[static_cast<unsigned char>(*s)]) s++;
    if (last != nullptr && s > last) return 0;
    if ((*s != '\0' || atEnd) && attempt(s)) return report(s);
    if (*s == '\0') return 0;
  }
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
