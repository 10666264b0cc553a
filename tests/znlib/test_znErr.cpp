// Error objects: the texts of chains in both styles, the tables, reference counts, errors
// built from numbered messages, and raising to catch frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "raise_helpers.h"
#include "services_fixture.h"
#include "test_znErr_c.h"
#include <test_env.h>
#include "zn_test_process.h"
#include "znlib/znErr.h"
#include "znlib/znMsg.h"

namespace {

// Exercises error objects from creation to the handler that ends them. Errors are made directly or
// built from a numbered message, linked into a chain with the newest in front, and formatted as
// one text. Raising a chain makes it the pending error and jumps to the innermost catch frame
// whose mask covers its class, passing over the others; a handler then absorbs it or raises again.
// The pending chain and the frame stack are shared state, so tests that raise check that both are
// left as they were found.
struct Member {
  const char *context, *source;
  int32_t number, severity;
  const char *text;
};

// Appending to a null chain gives the new error itself, so members stand in the order listed. The
// chain takes over the one reference each member is created with, and a single release of the
// result lets all of them go.
znErrT *Chain(const std::vector<Member> &members) {
  znErrT *chain = nullptr;
  for (const Member &m : members)
    chain = znErrAppend(chain, znErrCreate(m.context, m.source, m.number, m.severity, m.text));
  return chain;
}

TEST(ZnErr, TextsOfChainsInBothStyles) {
  // A number of 0 and a null or empty context are left out with their punctuation. A source of
  // ZN_ERR_USER_FORMATTED prints the text alone, without its context or number. Members are joined
  // by a newline and a plus sign, and percent signs in a text stay as they are.
  const struct {
    std::vector<Member> chain;
    const char *terse, *verbose;
  } cases[] = {
      {{{"in call to routine znMsgText()", "znlib", 1021, ZN_SEV_ERROR, "T"}},
       "znlib-E-1021: in call to routine znMsgText(): T",
       "znlib: Error 1021: in call to routine znMsgText(): T"},
      {{{nullptr, "znRegexp", 0, ZN_SEV_ERROR, "bad"}}, "znRegexp-E: bad", "znRegexp: Error: bad"},
      {{{"", "src", 7, ZN_SEV_WARNING, "w"}}, "src-W-7: w", "src: Warning 7: w"},
      {{{nullptr, "znMem", 0, ZN_SEV_INTERNAL, "x"}}, "znMem-Z: x", "znMem: Internal Error: x"},
      {{{nullptr, "n", 0, ZN_SEV_NOTE, "i"}}, "n-I: i", "n: Note: i"},
      {{{nullptr, "d", 0, ZN_SEV_DISABLED, nullptr}}, "d-D: ", "d: Disabled: "},
      {{{nullptr, "q", 0, 9, "odd"}}, "q-E: odd", "q: Error: odd"},  // unknown severity
      {{{"ctx", ZN_ERR_USER_FORMATTED, 5, ZN_SEV_ERROR, "just this"}}, "just this", "just this"},
      {{{nullptr, "s", 0, ZN_SEV_STATUS, "100% %s %d"}},
       "s-S: 100% %s %d",
       "s: Status: 100% %s %d"},
      {{{"c1", "a", 1, ZN_SEV_FATAL, "one"},
        {nullptr, ZN_ERR_USER_FORMATTED, 0, ZN_SEV_ERROR, "two"},
        {nullptr, "c", 3, ZN_SEV_ERROR, "three"}},
       "a-F-1: c1: one\n+two\n+c-E-3: three",
       "a: Fatal 1: c1: one\n+two\n+c: Error 3: three"},
  };
  for (const auto &c : cases) {
    znErrT *e = Chain(c.chain);
    EXPECT_STREQ(znErrFormat(e, ZN_CNTX_ALERTBOX), c.terse);
    EXPECT_STREQ(znErrFormat(e, ZN_CNTX_STATUSLINE), c.terse);
    EXPECT_STREQ(znErrFormat(e, ZN_CNTX_LOGFILE), c.verbose);
    EXPECT_STREQ(znErrFormat(e, ZN_CNTX_STDERR), c.verbose);
    EXPECT_STREQ(znErrGetText(e), c.verbose);
    znErrRelease(e);
  }
}

TEST(ZnErr, Tables) {
  // Names and letters stand in the order of the severity numbers 0 to 6, so the index is the
  // severity.
  const char *names[] = {"Error", "Status", "Note", "Warning", "Fatal", "Internal", "Disabled"};
  const char *letters = "ESIWFZD";
  for (int s = 0; s < 7; s++) {
    EXPECT_STREQ(znErrSevName(s), names[s]);
    EXPECT_EQ(znErrSevChar(s), letters[s]);
    EXPECT_EQ(znErrSevFromLetter(letters[s]), s);
    EXPECT_EQ(znErrSevFromLetter(letters[s] - 'A' + 'a'), s);
  }
  EXPECT_STREQ(znErrSevVerboseName(ZN_SEV_INTERNAL), "Internal Error");
  // Numbers outside the table fall back to Error instead of reading past its end.
  EXPECT_STREQ(znErrSevName(-1), "Error");
  EXPECT_EQ(znErrSevChar(7), 'E');
  // Note has the letter I, so N is unknown and counts as Error like any other stray character.
  for (int letter : {int{'N'}, int{'q'}, int{' '}, 0})
    EXPECT_EQ(znErrSevFromLetter(letter), ZN_SEV_ERROR);

  const char *contexts[] = {"Stderr", "StatusLine", "AlertBox", "LogFile"};
  const int styles[] = {ZN_STYLE_VERBOSE, ZN_STYLE_TERSE, ZN_STYLE_TERSE, ZN_STYLE_VERBOSE};
  for (int c = 0; c < 4; c++) {
    EXPECT_STREQ(znErrCntxName(c), contexts[c]);
    EXPECT_EQ(znErrCntxStyle(c), styles[c]);
  }
  EXPECT_STREQ(znErrStyleName(0), "terse");
  EXPECT_STREQ(znErrStyleName(1), "verbose");
  EXPECT_STREQ(znErrActionName(0), "statusLine");
  EXPECT_STREQ(znErrActionName(1), "alertBox");
  EXPECT_STREQ(znErrActionName(2), "disabled");
}

TEST(ZnErr, FieldsAndReferenceCounts) {
  znErrT *e = znErrCreate("ctx", "src", 12, ZN_SEV_WARNING, "text");
  EXPECT_STREQ(znErrGetSource(e), "src");
  EXPECT_STREQ(znErrGetContext(e), "ctx");
  EXPECT_STREQ(znErrGetMessage(e), "text");
  EXPECT_EQ(znErrGetNumber(e), 12);
  EXPECT_EQ(znErrGetSeverity(e), ZN_SEV_WARNING);
  EXPECT_EQ(znErrGetRefs(e), 1);

  znErrT *older = znErrCreateText("old", ZN_SEV_ERROR, "o");
  EXPECT_EQ(znErrAppend(e, older), e);
  EXPECT_EQ(znErrGetNext(e), older);
  EXPECT_EQ(znErrAppend(e, nullptr), e);

  EXPECT_EQ(znErrAddRef(e), e);  // every member
  EXPECT_EQ(znErrGetRefs(e), 2);
  EXPECT_EQ(znErrGetRefs(older), 2);
  // Counts for e and older go from 2 and 2 to 2 and 3 here, to 1 and 2 after the first release,
  // and to 0 and 1 after the second, which frees e alone.
  znErrAddRef(older);  // the older one alone
  znErrRelease(e);
  EXPECT_EQ(znErrGetRefs(e), 1);
  EXPECT_EQ(znErrGetRefs(older), 2);
  znErrRelease(e);  // e goes; older is still held once
  EXPECT_EQ(znErrGetRefs(older), 1);
  EXPECT_STREQ(znErrGetMessage(older), "o");
  znErrRelease(older);
}

TEST(ZnErr, RoutineAndContextTexts) {
  EXPECT_STREQ(znErrRoutine("znMsgText"), "in call to routine znMsgText()");
  EXPECT_EQ(znErrRoutine(""), nullptr);
  EXPECT_EQ(znErrRoutine(nullptr), nullptr);
  // The percent sign comes back unchanged: a context is plain text and not a format.
  const char *a = znErrContext("while reading %s");
  EXPECT_STREQ(a, "while reading %s");
  // The next call overwrites the text that a points to, so a caller who needs it longer must copy
  // it.
  EXPECT_EQ(znErrRoutine("x"), a);  // one shared buffer
  EXPECT_EQ(znErrContext(""), nullptr);
  // 600 characters are cut to 511, which with the terminator fill 512 bytes.
  EXPECT_EQ(std::string(znErrContext(std::string(600, 'c').c_str())).size(), 511u);
}

// --- building from numbered messages ---------------------------------------------------

// The catalogue compiler only takes well-formed texts, so malformed ones are written over
// placeholders of the same size in the compiled file (the rest padded with zeros).
void Patch(const std::string &path, const std::string &placeholder, const std::string &text) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = bytes.find(placeholder);
  ASSERT_NE(at, std::string::npos) << placeholder;
  // A longer text would grow the file and shift everything behind it. With equal size the rest of
  // the compiled file stays where it was.
  ASSERT_LE(text.size(), placeholder.size());
  std::string padded = text + std::string(placeholder.size() - text.size(), '\0');
  bytes.replace(at, padded.size(), padded);
  // The unnamed stream is closed at the end of this statement, so the bytes are in the file before
  // anyone opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The number makes each placeholder findable on its own, and the [E] in front gets it past the
// catalogue compiler. At 29 characters or more it has room for the malformed texts.
std::string Placeholder(int n) { return "[E] placeholder number " + std::to_string(n) + " ...."; }

class ZnErrBuild : public ::testing::Test {
 protected:
  // Runs once for the whole suite. The catalogue is compiled into the library's own directory, and
  // File opens it there by its bare name.
  static void SetUpTestSuite() {
    const std::string &dir = svc::LibraryAdir();
    const std::string src = dir + "/zntest.msg";
    std::string text =
        "#define T_WARN   1 /* \"[w] more words\" */\n"
        "#define T_FATAL  2 /* \"[ f ]x\" */\n"
        "#define T_ARGS   8 /* \"[W] value %d of %s\" */\n"
        "#define T_SKIP   9 /* \"[]]s] ok\" */\n";
    for (int n : {3, 4, 5, 6, 7})
      text += "#define T_" + std::to_string(n) + " " + std::to_string(n) + " /* \"" +
              Placeholder(n) + "\" */\n";
    tolven::test::WriteFile(src, text);
    const std::string zmb = svc::Compile(src, dir, "zntest");
    const char *malformed[] = {"[q]y", "no bracket", "[E]", "[abc", "[]"};
    // Message n gets entry n - 3: 3 becomes "[q]y" and 7 becomes "[]".
    for (int n = 3; n <= 7; n++) Patch(zmb, Placeholder(n), malformed[n - 3]);
  }
  static znMsgFileT *File() { return znMsgFileOpen("zntest", nullptr, nullptr, nullptr, nullptr); }
};

// Blanks around the letter are ignored, as in "[ f ]x", and the unknown letter q gives Error. Text
// after the closing bracket is kept whole, including a leading blank.
TEST_F(ZnErrBuild, SeverityFieldAndText) {
  const struct {
    int32_t number;
    int32_t severity;
    const char *text;
  } cases[] = {
      {1, ZN_SEV_WARNING, " more words"},
      {2, ZN_SEV_FATAL, "x"},
      {3, ZN_SEV_ERROR, "y"},
      {9, ZN_SEV_STATUS, " ok"},  // leading ']' characters are skipped
  };
  znMsgFileT *file = File();
  for (const auto &c : cases) {
    znErrT *e = znErrBuild("ctx", file, c.number);
    EXPECT_EQ(znErrGetSeverity(e), c.severity) << c.number;
    EXPECT_STREQ(znErrGetMessage(e), c.text);
    EXPECT_STREQ(znErrGetSource(e), "zntest");
    EXPECT_STREQ(znErrGetContext(e), "ctx");
    EXPECT_EQ(znErrGetNumber(e), c.number);
    EXPECT_EQ(znErrGetNext(e), nullptr);
    znErrRelease(e);
  }
  // The extra arguments fill %d and %s. The two blanks after the colon are the separator's and the
  // one the text itself starts with.
  znErrT *e = znErrBuild(nullptr, file, 8, 42, "ten");
  EXPECT_STREQ(znErrFormat(e, ZN_CNTX_ALERTBOX), "zntest-W-8:  value 42 of ten");
  znErrRelease(e);
  znMsgFileClose(file);
}

TEST_F(ZnErrBuild, MalformedTextsGetALibraryMessageInFront) {
  const struct {
    int32_t number;
    int32_t problem;
    const char *whole;
    int32_t severity;  // of the member being built
  } cases[] = {
      {4, 1101, "no bracket", ZN_SEV_ERROR},
      {5, 1107, "[E]", ZN_SEV_ERROR},
      {6, 1104, "[abc", ZN_SEV_ERROR},
      {7, 1104, "[]", ZN_SEV_ERROR},
  };
  znMsgFileT *file = File();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.whole);
    // The complaint is in front and the error asked for comes second, with its whole raw text and
    // severity Error, so nothing of the message is lost.
    znErrT *e = znErrBuild(nullptr, file, c.number);
    EXPECT_STREQ(znErrGetSource(e), "znlib");
    EXPECT_EQ(znErrGetNumber(e), c.problem);
    znErrT *built = znErrGetNext(e);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(znErrGetNumber(built), c.number);
    EXPECT_STREQ(znErrGetMessage(built), c.whole);
    EXPECT_EQ(znErrGetSeverity(built), c.severity);
    EXPECT_EQ(znErrGetNext(built), nullptr);
    znErrRelease(e);
  }
  znMsgFileClose(file);
}

TEST(ZnErrBuildGuard, DamagedLibraryMessageIsNotRebuiltFromItself) {
  // A library catalogue whose message 1105 lacks its severity field.
  ZN_EXPECT_IN_FRESH_PROCESS(zntest::Switches{}, [] {
    // A process of its own keeps the changed ADIR and the damaged catalogue away from the other
    // tests.
    std::string dir = tolven::test::FreshDir("damaged");
    std::string src = dir + "/znlib.msg";
    std::string text;
    {
      FILE *f = std::fopen(ZNLIB_MSG_SOURCE, "r");
      ASSERT_NE(f, nullptr);
      char line[1024];
      while (std::fgets(line, sizeof line, f)) {
        // The extra message goes in just ahead of a line starting with #endif, which keeps it
        // inside the include guard.
        if (std::string(line).find("#endif") == 0)
          text += "#define BROKEN 1105 /* \"" + Placeholder(1105) + "\" */\n";
        text += line;
      }
      std::fclose(f);
    }
    tolven::test::WriteFile(src, text);
    Patch(svc::Compile(src, dir, "znlib"), Placeholder(1105), "broken");
    // ADIR must name the damaged directory before znMsgLibFile looks for the library's catalogue.
    setenv("ADIR", dir.c_str(), 1);
    znErrT *e = znErrBuild(nullptr, znMsgLibFile(), 1105);
    // The complaint about 1105 cannot be built from the same broken catalogue without going round
    // in circles, so a fixed text without a number stands in front.
    EXPECT_STREQ(znErrFormat(e, ZN_CNTX_ALERTBOX),
                 "znlib-E: in call to routine znErrBuildVa(): Problem building internal Error "
                 "Handling message.  Perhaps someone should not have alterned the znlib message "
                 "file.\n+znlib-E-1105: broken");
    znErrRelease(e);
  });
}

// --- raising and catching ---------------------------------------------------------------

struct Witness {
  // Counts destructions in the caller's variable, which has to outlive the witness.
  explicit Witness(int *count) : count(count) {}
  ~Witness() { ++*count; }
  int *count;
};

// Control never comes back from the raise, so the witness can only be destroyed by unwinding.
[[noreturn]] void RaiseThrough(int32_t mask, const char *text, int *destroyed) {
  Witness w(destroyed);
  znErrRaiseText(mask, "test", ZN_SEV_ERROR, text);
}

TEST(ZnErrRaise, PassesFramesOfOtherClasses) {
  znErrFrameT *before = znErrFrameTop();
  int destroyed = 0;
  bool innerRan = false, outerRan = false;
  ZN_TRY(outer, ZN_ERR_DATA) {
    // The inner frame takes misuse only. The data error passes it by, its handler stays unrun, and
    // the outer frame gets the jump.
    ZN_TRY(inner, ZN_ERR_MISUSE) { RaiseThrough(ZN_ERR_DATA, "data", &destroyed); }
    ZN_CATCH(inner) { innerRan = true; }
  }
  ZN_CATCH(outer) {
    outerRan = true;
    EXPECT_EQ(znErrFrameTop(), before);  // both frames are gone
    EXPECT_EQ(znErrRaisedMask(), ZN_ERR_DATA);
    EXPECT_STREQ(znErrGetMessage(znErrPending()), "data");
    // Absorb ends the error: it clears the pending chain and the raised mask, which the checks
    // below rely on.
    outer.Absorb();
  }
  EXPECT_FALSE(innerRan);
  EXPECT_TRUE(outerRan);
  EXPECT_EQ(destroyed, 1);  // the jump unwinds what it leaves
  EXPECT_EQ(znErrPending(), nullptr);
  EXPECT_EQ(znErrRaisedMask(), 0);
  EXPECT_EQ(znErrFrameTop(), before);
}

TEST(ZnErrRaise, NormalPathUnlinksTheFrame) {
  znErrFrameT *before = znErrFrameTop();
  {
    ZN_TRY(g, ZN_ERR_ANY) { EXPECT_NE(znErrFrameTop(), before); }
    ZN_CATCH(g) { ADD_FAILURE() << "nothing was raised"; }
    // Checked while g is still in scope: the frame is unlinked when the region ends normally, not
    // only by the destructor.
    EXPECT_EQ(znErrFrameTop(), before);
  }
  auto early = [] {
    znErrCatch guard(ZN_ERR_ANY);
    return 1;  // the destructor unlinks
  };
  early();
  EXPECT_EQ(znErrFrameTop(), before);
}

// Builds that keep their invariants stop a program whose catch-frame stack lost its balance:
// a region left with the frame of an inner one still pushed, or a frame pushed twice.
#ifndef NDEBUG
void PopUnderAnInnerFrame() {
  // Pops the outer frame while the inner one is still on top. The frames are locals, so a stack
  // left like this would point into a function that has returned.
  znErrFrameT outer;
  znErrFrameT inner;
  znErrFramePush(&outer, ZN_ERR_ANY);
  znErrFramePush(&inner, ZN_ERR_ANY);
  znErrFramePop(&outer);
}

void PopCFrameUnderAnInnerFrame() {
  // C and C++ frames share one stack, so a C frame is checked against a C++ frame pushed above it.
  znErrCFrameT outer;
  znErrFrameT inner;
  znErrCFramePush(&outer, ZN_ERR_ANY);
  znErrFramePush(&inner, ZN_ERR_ANY);
  znErrCFramePop(&outer);
}

void PushTwice() {
  // A frame is its own link in the stack and so can stand there only once.
  znErrFrameT twice;
  znErrFramePush(&twice, ZN_ERR_ANY);
  znErrFramePush(&twice, ZN_ERR_ANY);
}
#endif

TEST(ZnErrFrameDeathTest, AnUnbalancedStackStopsTheProgram) {
#ifdef NDEBUG
  GTEST_SKIP() << "invariants are compiled out of this build";
#else
  // Each call runs in a child process, so the broken stack does not reach the tests that follow.
  // The pattern names the condition that failed.
  EXPECT_DEATH(PopUnderAnInnerFrame(), "invariant broken: .*g_frames == frame");
  EXPECT_DEATH(PopCFrameUnderAnInnerFrame(), "invariant broken: .*Linked");
  EXPECT_DEATH(PushTwice(), "invariant broken: .*Linked");
#endif
}

TEST(ZnErrRaise, ReraiseCarriesTheErrorOnWithoutDuplicates) {
  int cleanups = 0;
  zntest::Raised r;
  znErrT *seen = nullptr;
  {
    // The outer region is written out by hand: catch the jump, Claim it for this frame, look at
    // the pending error, then Absorb it.
    znErrCatch outer(ZN_ERR_ANY);
    try {
      ZN_TRY(inner, ZN_ERR_ANY) { znErrRaiseText(ZN_ERR_MISUSE, "test", ZN_SEV_ERROR, "first"); }
      ZN_CATCH(inner) {
        cleanups++;
        znErrReraise();
      }
    } catch (const znErrJumpT &jump) {
      outer.Claim(jump);
      seen = znErrPending();
      EXPECT_EQ(znErrRaisedMask(), ZN_ERR_MISUSE);
      // One member only: raising again passes the same chain on and adds nothing to it.
      EXPECT_STREQ(znErrFormat(seen, ZN_CNTX_ALERTBOX), "test-E: first");
      outer.Absorb();
    }
  }
  EXPECT_EQ(cleanups, 1);
  // Only the pointer's value is tested, since Absorb has already dropped the pending chain.
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(znErrPending(), nullptr);
}

TEST(ZnErrRaise, NewErrorWhilePendingGoesInFront) {
  std::string text;
  {
    znErrCatch outer(ZN_ERR_ANY);
    try {
      ZN_TRY(inner, ZN_ERR_ANY) { znErrRaiseText(ZN_ERR_DATA, "low", ZN_SEV_ERROR, "cause"); }
      // The handler raises without absorbing first, so "cause" is still pending and ends up behind
      // "effect".
      ZN_CATCH(inner) { znErrRaiseText(ZN_ERR_DATA, "high", ZN_SEV_ERROR, "effect"); }
    } catch (const znErrJumpT &jump) {
      outer.Claim(jump);
      // Copied into a string before Absorb drops the chain that it describes.
      text = znErrFormat(znErrPending(), ZN_CNTX_ALERTBOX);
      outer.Absorb();
    }
  }
  EXPECT_EQ(text, "high-E: effect\n+low-E: cause");

  // A handler that chains the pending error by hand and raises the result gets no ring.
  text.clear();
  {
    znErrCatch outer(ZN_ERR_ANY);
    try {
      ZN_TRY(inner, ZN_ERR_ANY) { znErrRaiseText(ZN_ERR_DATA, "low", ZN_SEV_ERROR, "cause"); }
      ZN_CATCH(inner) {
        znErrT *wrap = znErrCreateText("high", ZN_SEV_ERROR, "wrapped");
        // The pending chain keeps its own reference and the append takes one over, hence the extra
        // znErrAddRef. The raised chain already ends in the pending error, so putting that behind
        // it once more would link it to itself.
        znErrRaise(ZN_ERR_DATA, znErrAppend(wrap, znErrAddRef(znErrPending())));
      }
    } catch (const znErrJumpT &jump) {
      outer.Claim(jump);
      text = znErrFormat(znErrPending(), ZN_CNTX_ALERTBOX);
      outer.Absorb();
    }
  }
  EXPECT_EQ(text, "high-E: wrapped\n+low-E: cause");
}

TEST(ZnErrRaise, CutDropsOnlyWhatWasRaisedSince) {
  // The address of the pending pointer itself, which lets the test set up a chain without raising
  // anything.
  znErrT **holder = znErrPendingHolder();
  znErrT *saved = znErrCreateText("saved", ZN_SEV_ERROR, "s");
  *holder = saved;
  znErrT *newer = znErrCreateText("new", ZN_SEV_ERROR, "n");
  znErrAppend(newer, saved);
  *holder = newer;
  // The chain is newer, then saved. Everything in front of the given member is released and that
  // member becomes the head again.
  znErrCut(holder, saved);
  EXPECT_EQ(*holder, saved);
  EXPECT_EQ(znErrGetNext(saved), nullptr);
  znErrCut(holder, saved);  // nothing newer: nothing dropped
  EXPECT_EQ(*holder, saved);
  EXPECT_STREQ(znErrGetMessage(saved), "s");
  znErrCut(holder, nullptr);  // the whole chain
  EXPECT_EQ(*holder, nullptr);
}

TEST(ZnErrRaise, UnhandledRaiseReportsAndEnds) {
  // The program ends with code 3, so the raise runs in a child process, and the pattern is matched
  // against what that child writes to stderr.
  EXPECT_EXIT(
      {
        setenv("TOLVEN_CONSOLE", "1", 1);
        znErrRaiseText(ZN_ERR_DATA, "znRegexp", ZN_SEV_ERROR, "unmatched ()");
      },
      ::testing::ExitedWithCode(3), "znRegexp-E: unmatched \\(\\)\nAbnormal program termination\n");
  // Frames of other classes do not catch it either.
  EXPECT_EXIT(
      {
        setenv("TOLVEN_CONSOLE", "1", 1);
        znErrCatch guard(ZN_ERR_MISUSE);
        znErrRaiseText(ZN_ERR_DATA, "src", ZN_SEV_WARNING, "passed over");
      },
      ::testing::ExitedWithCode(3), "src-W: passed over\nAbnormal program termination\n");
}

TEST(ZnErrRaise, UnhandledFatalRaise) {
  // A fatal error gets a banner and the verbose style, "src: Fatal: gone", where the lesser
  // severities above are reported tersely.
  EXPECT_EXIT(
      {
        setenv("TOLVEN_CONSOLE", "1", 1);
        znErrRaiseText(ZN_ERR_DATA, "src", ZN_SEV_FATAL, "gone");
      },
      ::testing::ExitedWithCode(3),
      "\n\\*\\*\\* Fatal error encountered \\*\\*\\*\nsrc: Fatal: gone\n"
      "Abnormal program termination\n");
}

// Catch frames pushed from C code, which cannot catch the C++ jump.
class ZnErrFromC : public ::testing::Test {
 protected:
  void SetUp() override {
    svc::LibraryAdir();
    before_ = znErrFrameTop();
  }
  // Runs after each test of the fixture: whatever path the error took, the C code must have popped
  // its frames and absorbed what it caught.
  void TearDown() override {
    EXPECT_EQ(znErrFrameTop(), before_);
    EXPECT_EQ(znErrPending(), nullptr);
  }
  znErrFrameT *before_ = nullptr;
};

TEST_F(ZnErrFromC, FramesCatchRaisesFromCAndFromInsideTheLibrary) {
  znCSeenT seen;
  // The C side notes each point it reaches in steps, so "caught;" alone shows that the handler ran
  // and the normal end did not.
  znCTestRaise(&seen, ZN_CTEST_DIRECT, "from C");
  EXPECT_STREQ(seen.steps, "caught;");
  EXPECT_STREQ(seen.terse, "ctest-W: from C");
  EXPECT_EQ(seen.mask, ZN_ERR_DATA);
  EXPECT_TRUE(seen.frameRestored);
  EXPECT_FALSE(seen.pendingAfter);

  // One format has an unknown conversion and the other mixes numbered and unnumbered arguments.
  // Both raise 1600 inside znSprintf, so the jump starts in library code and ends in the C frame.
  for (const char *format : {"%q", "%1$s %d"}) {
    znCTestRaise(&seen, ZN_CTEST_FORMAT, format);
    EXPECT_STREQ(seen.steps, "caught;") << format;
    EXPECT_EQ(seen.number, 1600) << format;
    EXPECT_NE(std::string(seen.terse).find("znSprintf"), std::string::npos) << seen.terse;
    EXPECT_TRUE(seen.frameRestored);
  }
  znCTestRaise(&seen, ZN_CTEST_FORMAT, "%d");  // nothing raised: the normal path pops
  EXPECT_STREQ(seen.steps, "done;");

  // The library's own frame cleans up and raises again; the C frame gets the error.
  const std::string dir = tolven::test::FreshDir("cframe");
  // The first byte is version 2, which opening refuses with 1300. The r after \x84 is no
  // hexadecimal digit, so the escape ends there.
  ASSERT_TRUE(tolven::test::WriteFile(dir + "/v2.bin", std::string("\x02\x84rest")));
  const std::string path = svc::Platform(dir + "/v2.bin");
  znCTestRaise(&seen, ZN_CTEST_LIBRARY_FRAME, path.c_str());
  EXPECT_STREQ(seen.steps, "caught;");
  EXPECT_EQ(seen.number, 1300);
}

// The C++ code between the raise and the C frame is unwound as by a thrown jump.
bool g_unwound = false;
// Sets a global because the callback takes no arguments through which a counter could be passed.
struct MarkUnwound {
  ~MarkUnwound() { g_unwound = true; }
};
extern "C" void RaiseUnderCxxObject() {
  MarkUnwound mark;
  znErrRaiseText(ZN_ERR_MISUSE, "cxx", ZN_SEV_ERROR, "with an object alive");
}

TEST_F(ZnErrFromC, CxxCodeOnTheWayIsUnwound) {
  znCSeenT seen;
  g_unwound = false;
  // The same argument carries a text in some modes and a function in this one, hence the cast to
  // an untyped pointer.
  znCTestRaise(&seen, ZN_CTEST_CALLBACK, reinterpret_cast<const void *>(&RaiseUnderCxxObject));
  EXPECT_STREQ(seen.steps, "caught;");
  EXPECT_STREQ(seen.terse, "cxx-E: with an object alive");
  EXPECT_TRUE(g_unwound);
}

TEST_F(ZnErrFromC, NestedFrames) {
  znCSeenT seen;
  // A data error passes an inner frame that catches only misuse.
  znCTestRaise(&seen, ZN_CTEST_PASS_INNER, "passed");
  EXPECT_STREQ(seen.steps, "caught;");
  EXPECT_STREQ(seen.terse, "ctest-W: passed");
  EXPECT_TRUE(seen.frameRestored);
  // An inner frame catches and raises again: the outer one gets the same single error.
  znCTestRaise(&seen, ZN_CTEST_RERAISE, "again");
  // The order matters: the inner handler runs first, and its second raise then reaches the outer
  // frame.
  EXPECT_STREQ(seen.steps, "inner;caught;");
  EXPECT_STREQ(seen.terse, "ctest-W: again");
  EXPECT_EQ(seen.mask, ZN_ERR_DATA);
  EXPECT_TRUE(seen.frameRestored);
}

// A C++ frame inside a C frame still catches as before.
TEST_F(ZnErrFromC, CxxFramesInsideStayCxx) {
  znCSeenT seen;
  // Static because the lambda below must capture nothing to convert to a plain function pointer.
  // It is reset separately, as its initial value would not come back in a repeated run.
  static bool cxxCaught;
  cxxCaught = false;
  void (*work)() = [] {
    const zntest::Raised r =
        zntest::Catch([] { znErrRaiseText(ZN_ERR_DATA, "inner", ZN_SEV_ERROR, "kept inside"); });
    cxxCaught = r.raised;
  };
  znCTestRaise(&seen, ZN_CTEST_CALLBACK, reinterpret_cast<const void *>(work));
  // The C region ran to its normal end, so the error caught inside never reached the C frame.
  EXPECT_STREQ(seen.steps, "done;");
  EXPECT_TRUE(cxxCaught);
}

}  // namespace
