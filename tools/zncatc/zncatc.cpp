// zncatc: compiles a message catalogue from its source form into the binary .zmb file that
// znlib reads, and prints a .zmb file back as source.  Exit status: 0 done, 1 failed, 2 the
// command line was wrong.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "znlib/znmsgcmp.h"

#ifndef ZNCATC_VERSION
#define ZNCATC_VERSION "0"
#endif

namespace {

const char kUsage[] =
    "usage: zncatc [-o OUTPUT] [--] SOURCE  compile SOURCE into OUTPUT (default: SOURCE with\n"
    "                                     its extension replaced by .zmb)\n"
    "       zncatc --dump FILE            print the catalogue FILE as source\n"
    "       zncatc --help                 show this text\n"
    "       zncatc --version              show the version\n"
    "\n"
    "A source line that defines a message has the form\n"
    "  #define NAME NUMBER /* \"[E] text with %s conversions\" */\n"
    "Texts begin with a severity letter in brackets (D E F I S W Z) and may take their\n"
    "arguments in any order (%2$s).  Three numbers are special: -1 gives the identity\n"
    "string, -2 the version name and 0 the version as \"major.minor.patch\".  Other lines\n"
    "are ignored, so a source can also serve as a C header.\n"
    "\n"
    "Exit status: 0 on success, 1 when the source or the catalogue is faulty or cannot be\n"
    "read or written, 2 when the command line is wrong.\n";

constexpr int kOk = 0, kFailed = 1, kUsageError = 2;

// Callback for znMsgCmpDump, which hands over one line at a time. It adds the newline itself, and
// its unnamed context argument matches the nullptr that main passes.
void PrintLine(void *, const char *line) { std::printf("%s\n", line); }

// Returns the exit status so that main can report and leave in one statement. A null `what` prints
// the whole usage text instead of a message with a hint; `arg` may be null and is appended
// directly, so a `what` that takes one ends in its own space.
int UsageError(const char *what, const char *arg) {
  if (what) std::fprintf(stderr, "zncatc: %s%s\n", what, arg ? arg : "");
  std::fputs(what ? "Try 'zncatc --help' for more information.\n" : kUsage, stderr);
  return kUsageError;
}

// Standard output must have reached its file: a full disk is a failure, not a success.
int Finish(int rc) {
  // Output is buffered, so a write error may only appear at the flush; ferror also catches one
  // from an earlier printf.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "zncatc: cannot write the output: %s\n", std::strerror(errno));
    return kFailed;
  }
  return rc;
}

}  // namespace

int main(int argc, char **argv) {
  char err[1024];
  // The exact count matters: "--help x" skips this branch and is rejected below as an unknown
  // option.
  if (argc == 2 && !std::strcmp(argv[1], "--help")) {
    std::fputs(kUsage, stdout);
    return Finish(kOk);
  }
  if (argc == 2 && !std::strcmp(argv[1], "--version")) {
    std::printf("zncatc (tolven) %s\n", ZNCATC_VERSION);
    return Finish(kOk);
  }
  if (argc >= 2 && !std::strcmp(argv[1], "--dump")) {
    if (argc != 3) return UsageError("--dump takes one file", nullptr);
    if (znMsgCmpDump(argv[2], PrintLine, nullptr, err, sizeof err) != 0) {
      // Pushes out the lines already dumped, so that they come before the error message when both
      // streams share a terminal.
      std::fflush(stdout);
      std::fprintf(stderr, "zncatc: %s\n", err);
      return kFailed;
    }
    return Finish(kOk);
  }
  const char *source = nullptr;
  const char *output = nullptr;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (options && !std::strcmp(a, "--")) {
      options = false;
    } else if (options && !std::strcmp(a, "-o")) {
      if (i + 1 >= argc) return UsageError("-o needs a file name", nullptr);
      if (output) return UsageError("-o given twice", nullptr);
      // Takes the next argument whatever it looks like, even one starting with '-', and steps past
      // it.
      output = argv[++i];
    } else if (options && a[0] == '-' && a[1]) {
      // A lone "-" does not get here, because a[1] is then the terminator; it counts as a source
      // name.
      return UsageError("unknown option ", a);
    } else if (source) {
      return UsageError("more than one source: ", a);
    } else {
      source = a;
    }
  }
  // With no arguments at all the full usage is shown; "zncatc -o x" gets the short message.
  if (!source) return UsageError(argc > 1 ? "no source given" : nullptr, nullptr);
  std::string out = output ? output : "";
  // An empty name given to -o counts as no name.
  if (out.empty()) {
    out = source;
    const size_t slash = out.find_last_of('/'), dot = out.find_last_of('.');
    // Only a dot after the last slash starts an extension: "dir/msg.h" becomes "dir/msg.zmb",
    // while "a.b/msg" keeps its directory and becomes "a.b/msg.zmb".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) out.erase(dot);
    out += ".zmb";
  }
  znMsgCmpT *cmp = znMsgCmpCreate();
  int rc = znMsgCmpReadSource(cmp, source, err, sizeof err);
  if (rc == 0) rc = znMsgCmpWrite(cmp, out.c_str(), err, sizeof err);
  // Freed before rc is tested, so both outcomes release it; the message stays valid in the local
  // err.
  znMsgCmpFree(cmp);
  if (rc != 0) {
    std::fprintf(stderr, "zncatc: %s\n", err);
    return kFailed;
  }
  return Finish(kOk);
}
