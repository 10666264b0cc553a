// zncatc as a user runs it: compiling sources, reporting their faults by file and line,
// and printing catalogues back as source.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <test_env.h>
#include "znlib/znmsgcmp.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child gets
// the test's environment.
extern char **environ;

namespace {

// A status of -1 remains when the program could not be started, and is also set when a signal
// ended it, so it differs from every exit status.
struct Outcome {
  int status = -1;
  std::string out, err;
  long peakKb = 0;  // the run's largest resident size
};

// A file that cannot be opened gives an empty string and no failure. Zncatc relies on this when
// standard output goes elsewhere and its ".out" file does not exist.
std::string Slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs zncatc; its standard output goes to STDOUT when given (a device, for instance).
Outcome Zncatc(std::vector<std::string> args, const std::string &stdoutPath = "") {
  // Each run gets its own pair of files, run1.out and run1.err, then run2.out and run2.err, so the
  // output of one call is not overwritten by the next.
  static int serial = 0;
  const std::string base = tolven::test::TestDir() + "/run" + std::to_string(++serial);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The path is a temporary that is gone after this statement; that is allowed because
  // posix_spawn_file_actions_addopen copies it.
  posix_spawn_file_actions_addopen(&actions, 1,
                                   (stdoutPath.empty() ? base + ".out" : stdoutPath).c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (base + ".err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  args.insert(args.begin(), ZNCATC);
  // posix_spawn wants an array of changeable strings closed by a null pointer. The entries point
  // into args, which therefore has to be complete, program name included, before they are taken.
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  Outcome r;
  if (posix_spawn(&pid, ZNCATC, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage = {};
    // wait4 gives the exit status and the resource use of this one child together; getrusage for
    // children would mix in the earlier runs.
    wait4(pid, &status, 0, &usage);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux gives ru_maxrss in kilobytes, the unit that peakKb is compared in.
    r.peakKb = usage.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = Slurp(base + ".out");
  r.err = Slurp(base + ".err");
  return r;
}

std::string Source(const std::string &name, const std::string &text) {
  const std::string path = tolven::test::TestDir() + "/" + name;
  EXPECT_TRUE(tolven::test::WriteFile(path, text));
  return path;
}

// Numbers -1, -2 and 0 hold the identity, the version name and the version. Message 12 stands
// before 3 so that a dump can show sorting, and the last define, which has no number, is passed
// over without a fault.
const char kGood[] =
    "/* a catalogue */\n"
    "#define ID -1 /* \"prog\" */\n"
    "#define VN -2 /* \"2.1\" */\n"
    "#define V   0 /* \"2.1.7\" */\n"
    "#define HELLO 12 /* \"[I] Hello, %s!\" */\n"
    "#define SWAP  3 /* \"[W] %2$s before %1$d\\t\\\"quoted\\\"\" */\n"
    "#define NOT_A_MESSAGE\n";

TEST(Zncatc, HelpAndUsage) {
  const Outcome help = Zncatc({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--dump"), std::string::npos);
  EXPECT_NE(help.out.find("--version"), std::string::npos);
  // Without arguments the usage goes to standard error with status 2, whereas the help that was
  // asked for goes to standard output with status 0.
  const Outcome none = Zncatc({});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("usage"), std::string::npos);
  const Outcome version = Zncatc({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "zncatc (tolven) " ZNCATC_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

// A wrong command line is exit status 2 with a short word of what is wrong; a source named
// like an option is reached after "--".
TEST(Zncatc, CommandLineErrors) {
  const std::string src = Source("ok.msg", kGood);
  // err is the start of the expected message and not all of it, as some messages go on with a path
  // or a hint. The last row shows that --version is taken only when it stands alone.
  struct Case {
    std::vector<std::string> args;
    const char *err;
  } cases[] = {
      {{"-x", src}, "zncatc: unknown option -x\nTry 'zncatc --help'"},
      {{src, "-o"}, "zncatc: -o needs a file name"},
      {{"-o", "a.zmb", "-o", "b.zmb", src}, "zncatc: -o given twice"},
      {{src, src}, "zncatc: more than one source: "},
      {{"-o", "a.zmb"}, "zncatc: no source given"},
      {{"--dump"}, "zncatc: --dump takes one file"},
      {{"--dump", "a.zmb", "b.zmb"}, "zncatc: --dump takes one file"},
      {{"--version", "x"}, "zncatc: unknown option --version"},
  };
  for (const Case &c : cases) {
    const Outcome r = Zncatc(c.args);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    // Nothing may reach standard output on a wrong command line, so a caller that redirects it
    // does not take an error for a result.
    EXPECT_EQ(r.out, "");
  }
  const std::string dashed = Source("-dashed.msg", kGood);
  const std::string zmb = tolven::test::TestDir() + "/dashed.zmb";
  EXPECT_EQ(Zncatc({"-o", zmb, "--", dashed}).status, 0);
  EXPECT_EQ(Zncatc({"--dump", zmb}).status, 0);
}

TEST(Zncatc, CompilesAndDumpsBack) {
  const std::string src = Source("good.msg", kGood);
  // No -o is given, so the result's name is made from the source's by putting .zmb in place of
  // .msg.
  const Outcome compiled = Zncatc({src});
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  const std::string zmb = tolven::test::TestDir() + "/good.zmb";
  const Outcome dumped = Zncatc({"--dump", zmb});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_NE(dumped.out.find("-1 /* \"prog\" */"), std::string::npos) << dumped.out;
  EXPECT_NE(dumped.out.find("-2 /* \"2.1\" */"), std::string::npos) << dumped.out;
  EXPECT_NE(dumped.out.find("0 /* \"2.1.7\" */"), std::string::npos) << dumped.out;
  // Sorted by number, with the source's names, escapes written back.
  EXPECT_NE(dumped.out.find("#define ID -1 /* "), std::string::npos) << dumped.out;
  EXPECT_NE(dumped.out.find("#define VN -2 /* "), std::string::npos) << dumped.out;
  EXPECT_NE(dumped.out.find("#define V 0 /* "), std::string::npos) << dumped.out;
  // The text holds a tab and quotes written as escapes, and numbered conversions in reverse order;
  // all of them have to come back exactly as the source spelled them.
  const size_t three =
      dumped.out.find("#define SWAP 3 /* \"[W] %2$s before %1$d\\t\\\"quoted\\\"\" */");
  const size_t twelve = dumped.out.find("#define HELLO 12 /* \"[I] Hello, %s!\" */");
  ASSERT_NE(three, std::string::npos) << dumped.out;
  ASSERT_NE(twelve, std::string::npos) << dumped.out;
  // HELLO comes first in the source, so this order can come only from sorting by number, 3 before
  // 12.
  EXPECT_LT(three, twelve);
  // The dump is itself a source that compiles to the same catalogue.
  const std::string again = Source("again.msg", dumped.out);
  ASSERT_EQ(Zncatc({"-o", tolven::test::TestDir() + "/again.zmb", again}).status, 0);
  // The comparison is byte for byte, so names, texts and layout all have to survive the way
  // through the dump.
  EXPECT_EQ(Slurp(tolven::test::TestDir() + "/again.zmb"), Slurp(zmb));
}

TEST(Zncatc, FaultsNameFileAndLine) {
  // This is the greatest length that is accepted. The rows that add one more "n" reach 32767 bytes
  // and are refused, while the end of the test compiles the string as it is.
  const std::string longest(32766, 'n');
  struct Case {
    std::string text, expect;
  } cases[] = {
      {"#define A -1 /* \"a\" */\n\n#define B -1 /* \"b\" */\n",
       "bad.msg:3: identity defined twice (first at "},
      {"#define A -2 /* \"1.0\" */\n#define B -2 /* \"1.0\" */\n",
       "bad.msg:2: version name defined twice (first at "},
      {"#define A 0 /* \"1.0.0\" */\n#define B 0 /* \"1.0.1\" */\n",
       "bad.msg:2: version defined twice (first at "},
      {"#define A -1 /* \"" + longest + "n\" */\n",
       "bad.msg:1: identity is longer than the 32766 bytes a catalogue holds"},
      {"#define A 1 /* \"[E] x\" */\n#define A -2 /* \"" + longest + "n\" */\n",
       "bad.msg:2: version name is longer than the 32766 bytes"},
      {"#define V 0 /* \"100000.0.0\" */\n", "bad.msg:1: a version part has more than 5 digits"},
      {"#define A 5 /* \"[E] one\" */\n#define B 5 /* \"[E] two\" */\n",
       "bad.msg:2: message 5 defined twice (first at "},
      {"\n#define A 5 /* \"no severity\" */\n", "bad.msg:2: message 5: text does not begin"},
      {"#define A 5 /* \"[E\" */\n", "bad.msg:1: message 5: severity field is not closed"},
      {"#define A 5 /* \"[Q] what\" */\n", "bad.msg:1: message 5: severity field holds no"},
      {"#define A 5 /* \"[E]\" */\n", "bad.msg:1: message 5: nothing follows"},
      {"#define A 5 /* \"[E] %2$s\" */\n", "bad.msg:1: message 5: invalid conversion"},
      {"#define A 5 /* \"[E] %1$s %d\" */\n",
       "bad.msg:1: message 5: invalid conversion at column 10"},
      {"#define A 5 /* \"[E] %#d\" */\n", "bad.msg:1: message 5: invalid conversion"},
      {"#define A 5\n", "bad.msg:1: definition without a quoted text"},
      {"#define A 5 /* \"[E] open */\n", "bad.msg:1: text is not closed"},
      {"#define A 5 /* \"[E] x\"\n", "bad.msg:1: comment is not closed"},
      {"#define V 0 /* \"5.0\" */\n", "bad.msg:1: version is not of the form"},
  };
  for (const Case &c : cases) {
    const std::string src = Source("bad.msg", c.text);
    // The source may stand before -o as well as after it. Each row writes the same bad.msg anew,
    // so the expected messages can all name one file.
    const Outcome r = Zncatc({src, "-o", tolven::test::TestDir() + "/bad.zmb"});
    // Some rows hold more than 32 KB of text, so the failure output is cut short.
    EXPECT_EQ(r.status, 1) << c.text.substr(0, 80);
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err.substr(0, 200);
  }
  // The longest strings the format holds are taken.
  const std::string src =
      Source("longest.msg", "#define A -1 /* \"" + longest + "\" */\n#define B -2 /* \"" + longest +
                                "\" */\n#define V 0 /* \"99999.0.0\" */\n");
  const Outcome ok = Zncatc({src});
  ASSERT_EQ(ok.status, 0) << ok.err;
  const Outcome dumped = Zncatc({"--dump", tolven::test::TestDir() + "/longest.zmb"});
  EXPECT_NE(dumped.out.find("#define A -1 /* \"" + longest + "\" */"), std::string::npos);
  EXPECT_NE(dumped.out.find("#define V 0 /* \"99999.0.0\" */"), std::string::npos);
  const Outcome missing = Zncatc({tolven::test::TestDir() + "/absent.msg"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("absent.msg: cannot open"), std::string::npos) << missing.err;
}

// The parser reads a source held in memory as it reads a file, lines counted alike.
TEST(Zncatc, SourceInMemory) {
  const std::string text = "#define A 5 /* \"[E] five\" */\r\n\n#define B 5 /* \"[E] again\" */";
  char err[256] = "";
  znMsgCmpT *cmp = znMsgCmpCreate();
  EXPECT_EQ(znMsgCmpReadText(cmp, text.data(), text.size(), "mem.msg", err, sizeof err), -1);
  EXPECT_EQ(std::string(err).rfind("mem.msg:3: message 5 defined twice (first at mem.msg:1)", 0),
            0u)
      << err;
  znMsgCmpFree(cmp);
  // The second reading starts with a new object, because the first one has already been given a
  // definition of message 5.
  cmp = znMsgCmpCreate();
  EXPECT_EQ(znMsgCmpReadText(cmp, text.data(), 28, nullptr, err, sizeof err), 0) << err;
  const std::string zmb = tolven::test::TestDir() + "/mem.zmb";
  ASSERT_EQ(znMsgCmpWrite(cmp, zmb.c_str(), err, sizeof err), 0) << err;
  znMsgCmpFree(cmp);
  EXPECT_NE(Zncatc({"--dump", zmb}).out.find("#define A 5 /* \"[E] five\" */"), std::string::npos);
}

// A catalogue written without names says so, and its dump still compiles to it.
TEST(Zncatc, DumpOfACatalogueWithoutNames) {
  znMsgCmpT *cmp = znMsgCmpCreate();
  char err[256] = "";
  // The message is added by its number alone, with no source and so no name for the catalogue to
  // store.
  ASSERT_EQ(znMsgCmpAdd(cmp, 7, "[E] seven", err, sizeof err), 0) << err;
  ASSERT_EQ(znMsgCmpSetVersion(cmp, 1, 2, 3), 0);
  const std::string zmb = tolven::test::TestDir() + "/nameless.zmb";
  ASSERT_EQ(znMsgCmpWrite(cmp, zmb.c_str(), err, sizeof err), 0) << err;
  znMsgCmpFree(cmp);
  const Outcome dumped = Zncatc({"--dump", zmb});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.out.rfind("/* This catalogue does not store the names", 0), 0u) << dumped.out;
  // The dump makes up a name from the number, ZNMSG_7 for message 7, because a define without a
  // name would not compile.
  EXPECT_NE(dumped.out.find("#define ZNMSG_7 7 /* \"[E] seven\" */"), std::string::npos)
      << dumped.out;
  const std::string again = Source("nameless.msg", dumped.out);
  ASSERT_EQ(Zncatc({again, "-o", tolven::test::TestDir() + "/named.zmb"}).status, 0);
  // Compiling the dump stores the names it made up, so this second dump shows them as ordinary
  // names, the version's included.
  const Outcome back = Zncatc({"--dump", tolven::test::TestDir() + "/named.zmb"});
  EXPECT_NE(back.out.find("#define ZNMSG_7 7 /* \"[E] seven\" */"), std::string::npos);
  EXPECT_NE(back.out.find("#define ZNMSG_VERSION 0 /* \"1.2.3\" */"), std::string::npos);
}

TEST(Zncatc, DumpRefusesDamagedFiles) {
  // The two leading bytes are the same as in the file built below, but just 12 bytes follow where
  // that one has 60 bytes of header words. A right beginning is therefore not enough.
  const std::string junk = Source("junk.zmb", std::string("\x01\x84", 2) + "not a header");
  const Outcome r = Zncatc({"--dump", junk});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("junk.zmb: not a message catalogue"), std::string::npos) << r.err;
  // Here the first byte differs, and the file is refused as well.
  const std::string badPrefix = Source("prefix.zmb", std::string("\x07\x84", 2) + "x");
  EXPECT_EQ(Zncatc({"--dump", badPrefix}).status, 1);

  // An index entry claiming a text of almost 2 GB in a file of a hundred bytes is refused
  // without a buffer of that size being made.
  std::string bytes("\x01\x84", 2);
  // Appends the four bytes of a number in the order the machine keeps them in memory.
  auto put = [&](int32_t v) { bytes.append(reinterpret_cast<const char *>(&v), 4); };
  const std::string text = "[E] x";
  // Positions are counted from behind the two leading bytes. The 15 header words take 60 bytes, so
  // the text starts at 60; its 5 characters and a closing zero put the index at 66.
  const int32_t textPos = 15 * 4, indexPos = textPos + static_cast<int32_t>(text.size()) + 1;
  for (int32_t w : {0x00010203, 1, 0, 0, indexPos, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) put(w);
  bytes += text;
  bytes.push_back(0);
  // The index entry is for message 7 and gives the true position of its text but a length of
  // 2147483632. Everything before it has to be in order, or the file would be refused earlier and
  // the length would not be tested.
  for (int32_t w : {1, 7, textPos, 0x7ffffff0}) put(w);
  const Outcome huge = Zncatc({"--dump", Source("huge.zmb", bytes)});
  EXPECT_EQ(huge.status, 1);
  EXPECT_NE(huge.err.find("huge.zmb: text of message 7 cannot be read"), std::string::npos)
      << huge.err;
  // The limit is 256 MB in kilobytes, far above what a file this small needs and far below the
  // length it claims.
  EXPECT_LT(huge.peakKb, 256 * 1024);
}

// Output that cannot be written is a failure, not a success.
TEST(Zncatc, FullOutputFails) {
  // /dev/full opens like any file but fails each write with ENOSPC, so a program that buffers its
  // output learns of it only if it checks the flush. Standard error still goes to its own file and
  // can be read.
  const Outcome r = Zncatc({"--dump", ZNLIB_ZMB}, "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zncatc: cannot write the output"), std::string::npos) << r.err;
  EXPECT_EQ(Zncatc({"--help"}, "/dev/full").status, 1);
}

TEST(Zncatc, TheLibraryCatalogue) {
  const Outcome r = Zncatc({"--dump", ZNLIB_ZMB});
  ASSERT_EQ(r.status, 0) << r.err;
  // Only number and text are looked for, so the check holds whatever names the catalogue stores.
  EXPECT_NE(r.out.find("-1 /* \"znlib\" */"), std::string::npos);
  EXPECT_NE(r.out.find("-2 /* \"5.0\" */"), std::string::npos);
  EXPECT_NE(r.out.find("0 /* \"5.0.0\" */"), std::string::npos);
  // The space in front keeps a longer number that ends in 1600 from matching.
  EXPECT_NE(r.out.find(" 1600 /* \"[E] "), std::string::npos);
}

}  // namespace
