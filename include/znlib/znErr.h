/* znErr: error objects, their chains and texts, and raising them to catch frames.
 *
 * An error names its source, context, severity, message number and text; errors chain
 * newest first.  Raising jumps to the innermost catch frame whose class mask shares a bit
 * with the raised class; an error that no frame catches is reported and ends the program.
 * The jump is a C++ exception aimed at one frame, so the destructors of everything it
 * leaves run; a frame's owner claims it, cleans up and usually raises again.  A frame
 * pushed from C (znErrCFrameT) is reached by a jump to its jump buffer, once the C++ code
 * in between has been unwound. */
#ifndef TOLVEN_ZNLIB_ZNERR_H
#define TOLVEN_ZNLIB_ZNERR_H

#include <setjmp.h>
#include <stdarg.h>
#include <stdint.h>

#include "win32/windef.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct znErr znErrT;
typedef struct znMsgFile znMsgFileT;

/* Severity codes; their order indexes the name tables and is stored in error objects. */
#define ZN_SEV_ERROR 0
#define ZN_SEV_STATUS 1
#define ZN_SEV_NOTE 2
#define ZN_SEV_WARNING 3
#define ZN_SEV_FATAL 4
#define ZN_SEV_INTERNAL 5
#define ZN_SEV_DISABLED 6

/* Output contexts: each writes a chain in one style. */
#define ZN_CNTX_STDERR 0     /* verbose */
#define ZN_CNTX_STATUSLINE 1 /* terse */
#define ZN_CNTX_ALERTBOX 2   /* terse */
#define ZN_CNTX_LOGFILE 3    /* verbose */

#define ZN_STYLE_TERSE 0
#define ZN_STYLE_VERBOSE 1

#define ZN_ACTION_STATUSLINE 0
#define ZN_ACTION_ALERTBOX 1
#define ZN_ACTION_DISABLED 2

/* Class bits of a raise. */
#define ZN_ERR_MISUSE 1 /* the caller broke the rules */
#define ZN_ERR_DATA 2   /* data or the environment failed */
#define ZN_ERR_ANY (-1) /* a frame mask that catches everything */

/* A source whose text is complete by itself: printed without any prefix. */
#define ZN_ERR_USER_FORMATTED "USER_FORMATTED"

/* A catch frame lives in the stack frame of the code that catches. */
typedef struct znErrFrame {
  int32_t mask;             /* class bits this frame catches */
  int32_t jump;             /* 0 while armed; 1 once a raise has been sent to it */
  struct znErrFrame *outer; /* the frame that was innermost when this one was pushed */
  int32_t kind;             /* 0 caught by a C++ handler; 1 the frame of a znErrCFrameT */
} znErrFrameT;

/* A catch frame for C code, which has no handlers to throw to:
 *
 *   znErrCFrameT f;
 *   znErrCFramePush(&f, ZN_ERR_ANY);
 *   if (setjmp(f.env) == 0) {
 *     ...guarded work...
 *     znErrCFramePop(&f);
 *   } else {
 *     ...the raise arrived: the frame is unlinked, znErrPending() is the error...
 *     znErrReraise();             or absorb it: znErrCFrameAbsorb(&f);
 *   }
 *
 * Locals that the guarded work changes and the handler reads must be volatile.  The frame
 * must be popped (or have caught) before the function that pushed it returns. */
typedef struct znErrCFrame {
  znErrFrameT frame; /* first: the stack holds its address */
  znErrT *saved;     /* the pending error when the frame was pushed */
  jmp_buf env;       /* filled by the caller's setjmp right after the push */
} znErrCFrameT;

/* Creation and access.  Strings are copied; references start at 1. */
TOLVEN_API znErrT *znErrCreate(const char *context, const char *source, int32_t number,
                               int32_t severity, const char *text);
TOLVEN_API znErrT *znErrCreateText(const char *source, int32_t severity, const char *text);
TOLVEN_API znErrT *znErrBuildVa(const char *context, znMsgFileT *file, int32_t number,
                                va_list args);
TOLVEN_API znErrT *znErrBuild(const char *context, znMsgFileT *file, int32_t number, ...);
TOLVEN_API const char *znErrGetSource(const znErrT *err);
TOLVEN_API const char *znErrGetContext(const znErrT *err);
TOLVEN_API const char *znErrGetMessage(const znErrT *err); /* the text field alone */
TOLVEN_API int32_t znErrGetSeverity(const znErrT *err);
TOLVEN_API int32_t znErrGetNumber(const znErrT *err);
TOLVEN_API znErrT *znErrGetNext(const znErrT *err);
TOLVEN_API int32_t znErrGetRefs(const znErrT *err);
/* The chain in the verbose style (context Stderr). */
TOLVEN_API const char *znErrGetText(const znErrT *err);
/* The chain in the style of the output context, in the shared concatenation buffer. */
TOLVEN_API const char *znErrFormat(const znErrT *err, int32_t context);

/* Chains: each member keeps its own reference count. */
TOLVEN_API znErrT *znErrAppend(znErrT *p, znErrT *q);
TOLVEN_API znErrT *znErrAddRef(znErrT *err);
TOLVEN_API void znErrRelease(znErrT *err);
/* Drops the members of *holder in front of saved; saved (or null when the chain does not
 * hold it) becomes *holder. */
TOLVEN_API void znErrCut(znErrT **holder, znErrT *saved);

/* "in call to routine NAME()" / the text itself, in one shared 512-byte buffer; null for a
 * null or empty argument. */
TOLVEN_API const char *znErrRoutine(const char *routine);
TOLVEN_API const char *znErrContext(const char *text);

/* Tables. */
TOLVEN_API const char *znErrSevName(int32_t severity);        /* "Error" ... "Disabled" */
TOLVEN_API const char *znErrSevVerboseName(int32_t severity); /* "Internal Error" for 5 */
TOLVEN_API int znErrSevChar(int32_t severity);                /* E S I W F Z D */
TOLVEN_API int32_t znErrSevFromLetter(int letter);
TOLVEN_API const char *znErrCntxName(int32_t context);
TOLVEN_API int32_t znErrCntxStyle(int32_t context);
TOLVEN_API const char *znErrStyleName(int32_t style);
TOLVEN_API const char *znErrActionName(int32_t action);

/* Raising.  None of these returns. */
TOLVEN_API void znErrRaise(int32_t mask, znErrT *chain) __attribute__((noreturn));
TOLVEN_API void znErrRaiseText(int32_t mask, const char *source, int32_t severity, const char *text)
    __attribute__((noreturn));
TOLVEN_API void znErrRaiseMsg(int32_t mask, const char *context, znMsgFileT *file, int32_t number,
                              ...) __attribute__((noreturn));
TOLVEN_API void znErrRaiseMsgVa(int32_t mask, const char *context, znMsgFileT *file, int32_t number,
                                va_list args) __attribute__((noreturn));
/* Raises the pending error again with the raised class mask. */
TOLVEN_API void znErrReraise(void) __attribute__((noreturn));

/* Process-wide raise state. */
TOLVEN_API znErrT *znErrPending(void);
TOLVEN_API znErrT **znErrPendingHolder(void);
TOLVEN_API int32_t znErrRaisedMask(void);
TOLVEN_API void znErrSetRaisedMask(int32_t mask);

/* The catch-frame stack.  Push links the frame in front; pop makes its outer frame the
 * innermost one. */
TOLVEN_API void znErrFramePush(znErrFrameT *frame, int32_t mask);
TOLVEN_API void znErrFramePop(znErrFrameT *frame);
TOLVEN_API znErrFrameT *znErrFrameTop(void);
/* The frame for C code; pop unlinks it when it is still the innermost one; absorb drops
 * the errors raised since the push and clears the raised mask. */
TOLVEN_API void znErrCFramePush(znErrCFrameT *frame, int32_t mask);
TOLVEN_API void znErrCFramePop(znErrCFrameT *frame);
TOLVEN_API void znErrCFrameAbsorb(const znErrCFrameT *frame);

#ifdef __cplusplus
}

/* What a raise throws: the frame it was sent to.  Deliberately not a std::exception, so
 * that generic handlers do not swallow it. */
struct TOLVEN_EXPORT znErrJumpT {
  znErrFrameT *frame;
};

/* A catch frame as a scoped object:
 *
 *   znErrCatch guard(ZN_ERR_ANY);
 *   try {
 *     ...guarded work...
 *   } catch (const znErrJumpT &jump) {
 *     guard.Claim(jump);          // rethrows a raise meant for an outer frame
 *     ...release what the work acquired...
 *     znErrReraise();             // or absorb: guard.Absorb();
 *   }
 *   guard.End();
 *
 * The destructor unlinks the frame too, so an early return leaves nothing behind. */
class znErrCatch {
 public:
  explicit znErrCatch(int32_t mask) : saved_(znErrPending()) { znErrFramePush(&frame_, mask); }
  ~znErrCatch() { End(); }
  znErrCatch(const znErrCatch &) = delete;
  znErrCatch &operator=(const znErrCatch &) = delete;

  /* Inside the handler: returns when the raise was sent to this frame, else rethrows. */
  void Claim(const znErrJumpT &jump) const {
    if (jump.frame != &frame_) throw;
  }
  /* Unlinks the frame if it is still the innermost one (the normal path). */
  void End() {
    if (znErrFrameTop() == &frame_) znErrFramePop(&frame_);
  }
  bool Caught() const { return frame_.jump != 0; }
  /* Drops the errors raised since the frame was pushed and clears the raised mask. */
  void Absorb() const {
    znErrCut(znErrPendingHolder(), saved_);
    znErrSetRaisedMask(0);
  }
  znErrT *Saved() const { return saved_; }

 private:
  znErrT *saved_;
  znErrFrameT frame_;
};

/* The same pattern in two macros:  ZN_TRY(g, mask) { work } ZN_CATCH(g) { clean up }
 * The clean-up block runs only after a raise sent to this frame. */
#define ZN_TRY(guard, mask) \
  znErrCatch guard(mask);   \
  try
#define ZN_CATCH(guard)                    \
  catch (const znErrJumpT &guard##Jump_) { \
    guard.Claim(guard##Jump_);             \
  }                                        \
  guard.End();                             \
  if (guard.Caught())
#endif

#endif
