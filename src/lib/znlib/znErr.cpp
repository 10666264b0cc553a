// znErr: error objects and chains, their texts, numbered-message errors, raise and catch.
//
// The pending error, the raised class mask and the catch-frame stack are process-wide: the
// library runs on one thread.  A raise throws znErrJumpT at the frame it chose; the owner of
// that frame claims it, every other handler on the way passes it on.
#include "znlib/znErr.h"

#include <unwind.h>

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32/invariant.h"
#include "znlib/znErrOut.h"
#include "znlib/znMemFl.h"
#include "znlib/znMsg.h"
#include "znlib/znSprintf.h"
#include "znlib/znStr.h"

struct znErr {
  char *source;
  char *context;
  char *text;
  znErr *next;
  int32_t number;
  int32_t severity;
  int32_t refs;
};

namespace {

znErrT *g_pending = nullptr;
int32_t g_raisedMask = 0;
znErrFrameT *g_frames = nullptr;
char g_contextBuf[512];

constexpr const char *kSevNames[] = {"Error", "Status",   "Note",    "Warning",
                                     "Fatal", "Internal", "Disabled"};
constexpr const char *kSevVerbose[] = {"Error", "Status",         "Note",    "Warning",
                                       "Fatal", "Internal Error", "Disabled"};
constexpr char kSevLetters[] = "ESIWFZD";
constexpr const char *kCntxNames[] = {"Stderr", "StatusLine", "AlertBox", "LogFile"};
constexpr int32_t kCntxStyles[] = {ZN_STYLE_VERBOSE, ZN_STYLE_TERSE, ZN_STYLE_TERSE,
                                   ZN_STYLE_VERBOSE};
constexpr const char *kStyleNames[] = {"terse", "verbose"};
constexpr const char *kActionNames[] = {"statusLine", "alertBox", "disabled"};

static_assert(sizeof kSevNames / sizeof *kSevNames == ZN_SEV_DISABLED + 1);
static_assert(sizeof kSevVerbose / sizeof *kSevVerbose == ZN_SEV_DISABLED + 1);
static_assert(sizeof kSevLetters - 1 == ZN_SEV_DISABLED + 1);
static_assert(sizeof kCntxNames / sizeof *kCntxNames == ZN_CNTX_LOGFILE + 1);
static_assert(sizeof kCntxStyles / sizeof *kCntxStyles == ZN_CNTX_LOGFILE + 1);
static_assert(sizeof kActionNames / sizeof *kActionNames == ZN_ACTION_DISABLED + 1);

bool ValidSeverity(int32_t s) { return s >= ZN_SEV_ERROR && s <= ZN_SEV_DISABLED; }

// Whether the frame is on the catch-frame stack.
bool Linked(const znErrFrameT *frame) {
  for (const znErrFrameT *f = g_frames; f != nullptr; f = f->outer)
    if (f == frame) return true;
  return false;
}

bool Holds(const znErrT *chain, const znErrT *member) {
  for (; chain != nullptr; chain = chain->next)
    if (chain == member) return true;
  return false;
}

// Parses the bracketed severity field at the front of a message text.  Returns 0 on
// success, else the number of the library message that says what is wrong.
int32_t ParseMessage(znErrT *err, const char *text) {
  if (text == nullptr || text[0] != '[') return 1101;
  const char *field = text + 1;
  while (*field == ']') field++;
  const char *close = std::strchr(field, ']');
  if (close == nullptr) return 1104;
  size_t len = static_cast<size_t>(close - field);
  if (len > 127) len = 127;
  int letter = 0;
  for (size_t i = 0; i < len; i++) {
    if (!std::isspace(static_cast<unsigned char>(field[i]))) {
      letter = static_cast<unsigned char>(field[i]);
      break;
    }
  }
  err->severity = znErrSevFromLetter(letter);
  if (close[1] == '\0') return 1107;
  err->text = znStrDup(close + 1);
  return 0;
}

constexpr int32_t kCxxFrame = 0;
constexpr int32_t kCFrame = 1;

// A raise to a C frame: the C++ frames between the raise and the C code are unwound (their
// destructors and cleanups run, as for a thrown jump), and the jump buffer is reached from
// the unwinder's stop routine once the next frame to unwind is the C function that holds
// the frame.  The C frame lives in that function's stack frame, so every frame below it
// has a canonical frame address at or below the frame's address.
_Unwind_Exception g_cJump;

_Unwind_Reason_Code StopAtCFrame(int, _Unwind_Action actions, _Unwind_Exception_Class,
                                 _Unwind_Exception *, _Unwind_Context *context, void *data) {
  auto *frame = static_cast<znErrCFrameT *>(data);
  // At the end of the stack the frames left are ones without unwind information: C code,
  // which has nothing to clean up.
  if ((actions & _UA_END_OF_STACK) != 0 ||
      _Unwind_GetCFA(context) > reinterpret_cast<_Unwind_Word>(frame))
    std::longjmp(frame->env, 1);
  return _URC_NO_REASON;
}

void JumpSwallowed(_Unwind_Reason_Code, _Unwind_Exception *) {
  // A catch-all handler ended the unwinding without passing it on: the raise cannot
  // return to its caller.
  std::fputs("znErrRaise: a handler stopped the jump to a C catch frame\n", stderr);
  std::abort();
}

[[noreturn]] void JumpToC(znErrCFrameT *frame) {
  std::memset(&g_cJump, 0, sizeof g_cJump);
  g_cJump.exception_class = 0x544f4c565a4e4300ULL;  // "TOLVZNC"
  g_cJump.exception_cleanup = JumpSwallowed;
  _Unwind_ForcedUnwind(&g_cJump, StopAtCFrame, frame);
  std::fputs("znErrRaise: the C catch frame could not be reached\n", stderr);
  std::abort();
}

}  // namespace

extern "C" {

znErrT *znErrCreate(const char *context, const char *source, int32_t number, int32_t severity,
                    const char *text) {
  auto *err = static_cast<znErrT *>(znMemFlAlloc(sizeof(znErrT), "errorObject"));
  err->source = znStrDup(source);
  err->context = znStrDup(context);
  err->text = znStrDup(text);
  err->next = nullptr;
  err->number = number;
  err->severity = severity;
  err->refs = 1;
  return err;
}

znErrT *znErrCreateText(const char *source, int32_t severity, const char *text) {
  return znErrCreate(nullptr, source, 0, severity, text);
}

znErrT *znErrBuildVa(const char *context, znMsgFileT *file, int32_t number, va_list args) {
  const char *text = znMsgFormatVa(file, number, args);
  znErrT *err = znErrCreate(context, znMsgGetFilename(file), number, ZN_SEV_ERROR, nullptr);
  int32_t problem = ParseMessage(err, text);
  if (problem == 0) return err;

  // Keep the whole text before anything else touches the message buffer.
  znStrFree(err->text);
  err->text = znStrDup(text);
  znErrT *head;
  if (err->source != nullptr && std::strcmp(err->source, ZN_MSG_LIBNAME) == 0 && number >= 1101 &&
      number <= 1110) {
    // A damaged library message about message building must not be rebuilt from itself.
    head = znErrCreate(znErrRoutine("znErrBuildVa"), ZN_MSG_LIBNAME, 0, ZN_SEV_ERROR,
                       "Problem building internal Error Handling message.  Perhaps someone "
                       "should not have alterned the znlib message file.");
  } else {
    head = znErrBuild(nullptr, znMsgLibFile(), problem);
  }
  return znErrAppend(head, err);
}

znErrT *znErrBuild(const char *context, znMsgFileT *file, int32_t number, ...) {
  va_list args;
  va_start(args, number);
  znErrT *err = znErrBuildVa(context, file, number, args);
  va_end(args);
  return err;
}

const char *znErrGetSource(const znErrT *err) { return err ? err->source : nullptr; }
const char *znErrGetContext(const znErrT *err) { return err ? err->context : nullptr; }
const char *znErrGetMessage(const znErrT *err) { return err ? err->text : nullptr; }
int32_t znErrGetSeverity(const znErrT *err) { return err ? err->severity : ZN_SEV_ERROR; }
int32_t znErrGetNumber(const znErrT *err) { return err ? err->number : 0; }
znErrT *znErrGetNext(const znErrT *err) { return err ? err->next : nullptr; }
int32_t znErrGetRefs(const znErrT *err) { return err ? err->refs : 0; }

const char *znErrGetText(const znErrT *err) { return znErrFormat(err, ZN_CNTX_STDERR); }

const char *znErrFormat(const znErrT *err, int32_t context) {
  bool verbose = znErrCntxStyle(context) == ZN_STYLE_VERBOSE;
  const char *out = znStrCatStatic(nullptr, nullptr);
  for (const znErrT *e = err; e != nullptr; e = e->next) {
    if (e != err) out = znStrCatStatic(out, "\n+");
    if (e->source == nullptr || std::strcmp(e->source, ZN_ERR_USER_FORMATTED) != 0) {
      if (verbose) {
        out = znStrCatStatic(
            out, znStaticSprintf("%s: %s", e->source, znErrSevVerboseName(e->severity)));
        if (e->number != 0) out = znStrCatStatic(out, znStaticSprintf(" %d", e->number));
        out = znStrCatStatic(out, ": ");
      } else if (e->number != 0) {
        out = znStrCatStatic(
            out, znStaticSprintf("%s-%c-%d: ", e->source, znErrSevChar(e->severity), e->number));
      } else {
        out = znStrCatStatic(out, znStaticSprintf("%s-%c: ", e->source, znErrSevChar(e->severity)));
      }
      if (e->context != nullptr && e->context[0] != '\0') {
        out = znStrCatStatic(out, e->context);
        out = znStrCatStatic(out, ": ");
      }
    }
    if (e->text != nullptr) out = znStrCatStatic(out, e->text);
  }
  return out;
}

znErrT *znErrAppend(znErrT *p, znErrT *q) {
  if (q == nullptr) return p;
  if (p == nullptr) return q;
  znErrT *last = p;
  while (last->next != nullptr) last = last->next;
  last->next = q;
  return p;
}

znErrT *znErrAddRef(znErrT *err) {
  for (znErrT *e = err; e != nullptr; e = e->next) e->refs++;
  return err;
}

void znErrRelease(znErrT *err) {
  while (err != nullptr) {
    znErrT *next = err->next;
    if (--err->refs == 0) {
      znStrFree(err->source);
      znStrFree(err->context);
      znStrFree(err->text);
      znMemFlFree(err, sizeof(znErrT));
    }
    err = next;
  }
}

void znErrCut(znErrT **holder, znErrT *saved) {
  if (holder == nullptr || *holder == nullptr || *holder == saved) return;
  znErrT *head = *holder;
  znErrT *last = head;
  while (last->next != nullptr && last->next != saved) last = last->next;
  *holder = last->next;
  last->next = nullptr;
  znErrRelease(head);
}

const char *znErrRoutine(const char *routine) {
  if (routine == nullptr || routine[0] == '\0') return nullptr;
  znSnprintf(g_contextBuf, sizeof g_contextBuf, "in call to routine %s()", routine);
  return g_contextBuf;
}

const char *znErrContext(const char *text) {
  if (text == nullptr || text[0] == '\0') return nullptr;
  znSnprintf(g_contextBuf, sizeof g_contextBuf, "%s", text);
  return g_contextBuf;
}

const char *znErrSevName(int32_t severity) {
  return kSevNames[ValidSeverity(severity) ? severity : ZN_SEV_ERROR];
}

const char *znErrSevVerboseName(int32_t severity) {
  return kSevVerbose[ValidSeverity(severity) ? severity : ZN_SEV_ERROR];
}

int znErrSevChar(int32_t severity) {
  return kSevLetters[ValidSeverity(severity) ? severity : ZN_SEV_ERROR];
}

int32_t znErrSevFromLetter(int letter) {
  switch (std::toupper(letter & 0xff)) {
    case 'D':
      return ZN_SEV_DISABLED;
    case 'F':
      return ZN_SEV_FATAL;
    case 'I':
      return ZN_SEV_NOTE;
    case 'S':
      return ZN_SEV_STATUS;
    case 'W':
      return ZN_SEV_WARNING;
    case 'Z':
      return ZN_SEV_INTERNAL;
    default:
      return ZN_SEV_ERROR;
  }
}

const char *znErrCntxName(int32_t context) {
  return context >= 0 && context <= ZN_CNTX_LOGFILE ? kCntxNames[context] : nullptr;
}

int32_t znErrCntxStyle(int32_t context) {
  return context >= 0 && context <= ZN_CNTX_LOGFILE ? kCntxStyles[context] : ZN_STYLE_VERBOSE;
}

const char *znErrStyleName(int32_t style) {
  return style == ZN_STYLE_TERSE || style == ZN_STYLE_VERBOSE ? kStyleNames[style] : nullptr;
}

const char *znErrActionName(int32_t action) {
  return action >= 0 && action <= ZN_ACTION_DISABLED ? kActionNames[action] : nullptr;
}

void znErrRaise(int32_t mask, znErrT *chain) {
  znErrT *old = g_pending;
  g_raisedMask = mask;
  g_pending = chain;
  // A chain that already carries the older error (a re-raise, or a handler that chained
  // it by hand) must not get it a second time: that would close the chain into a ring.
  if (old != nullptr && chain != nullptr && !Holds(chain, old)) znErrAppend(chain, old);
  if (chain == nullptr) g_pending = old;

  while (g_frames != nullptr && (g_frames->mask & mask) == 0) g_frames = g_frames->outer;
  if (g_frames != nullptr) {
    znErrFrameT *frame = g_frames;
    g_frames = frame->outer;
    frame->jump = 1;
    if (frame->kind == kCFrame) JumpToC(reinterpret_cast<znErrCFrameT *>(frame));
    throw znErrJumpT{frame};
  }
  znPreExit();
  znErrOutput(0, g_pending);
  znErrExit();
}

void znErrRaiseText(int32_t mask, const char *source, int32_t severity, const char *text) {
  znErrRaise(mask, znErrCreateText(source, severity, text));
}

void znErrRaiseMsgVa(int32_t mask, const char *context, znMsgFileT *file, int32_t number,
                     va_list args) {
  znErrRaise(mask, znErrBuildVa(context, file, number, args));
}

void znErrRaiseMsg(int32_t mask, const char *context, znMsgFileT *file, int32_t number, ...) {
  va_list args;
  va_start(args, number);
  znErrT *chain = znErrBuildVa(context, file, number, args);
  va_end(args);
  znErrRaise(mask, chain);
}

void znErrReraise(void) { znErrRaise(g_raisedMask, g_pending); }

znErrT *znErrPending(void) { return g_pending; }
znErrT **znErrPendingHolder(void) { return &g_pending; }
int32_t znErrRaisedMask(void) { return g_raisedMask; }
void znErrSetRaisedMask(int32_t mask) { g_raisedMask = mask; }

void znErrFramePush(znErrFrameT *frame, int32_t mask) {
  // A frame pushed twice would close the stack into a ring.
  TOLVEN_INVARIANT(frame != nullptr && !Linked(frame));
  frame->mask = mask;
  frame->jump = 0;
  frame->outer = g_frames;
  frame->kind = kCxxFrame;
  g_frames = frame;
}

void znErrCFramePush(znErrCFrameT *frame, int32_t mask) {
  frame->saved = g_pending;
  znErrFramePush(&frame->frame, mask);
  frame->frame.kind = kCFrame;
}

void znErrCFramePop(znErrCFrameT *frame) {
  // A frame that is linked but not innermost has frames pushed after it still on the
  // stack: the guarded work left without popping what it pushed.
  TOLVEN_INVARIANT(g_frames == &frame->frame || !Linked(&frame->frame));
  if (g_frames == &frame->frame) g_frames = frame->frame.outer;
}

void znErrCFrameAbsorb(const znErrCFrameT *frame) {
  TOLVEN_INVARIANT(frame != nullptr);
  znErrCut(&g_pending, frame->saved);
  g_raisedMask = 0;
}

void znErrFramePop(znErrFrameT *frame) {
  // Leaving a protected region restores the stack its entry found: only the innermost
  // frame is popped, so the depth after the pop is the depth before the push.
  TOLVEN_INVARIANT(frame != nullptr && g_frames == frame);
  g_frames = frame->outer;
}

znErrFrameT *znErrFrameTop(void) { return g_frames; }

}  // extern "C"
