// zncatc: compiles a message catalogue from its source form into the binary .zmb file that
// znlib reads, and prints a .zmb file back as source.
#include <cstdio>
#include <cstring>
#include <string>

#include "znlib/znmsgcmp.h"

namespace {

const char kUsage[] =
    "usage: zncatc [-o OUTPUT] SOURCE     compile SOURCE into OUTPUT (default: SOURCE with\n"
    "                                     its extension replaced by .zmb)\n"
    "       zncatc --dump FILE            print the catalogue FILE as source\n"
    "       zncatc --help                 show this text\n"
    "\n"
    "A source line that defines a message has the form\n"
    "  #define NAME NUMBER /* \"[E] text with %s conversions\" */\n"
    "Texts begin with a severity letter in brackets (D E F I S W Z) and may take their\n"
    "arguments in any order (%2$s).  Three numbers are special: -1 gives the identity\n"
    "string, -2 the version name and 0 the version as \"major.minor.patch\".  Other lines\n"
    "are ignored, so a source can also serve as a C header.\n";

void printLine(void *, const char *line) { std::printf("%s\n", line); }

}  // namespace

int main(int argc, char **argv) {
  char err[1024];
  if (argc == 2 && !std::strcmp(argv[1], "--help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 3 && !std::strcmp(argv[1], "--dump")) {
    if (znMsgCmpDump(argv[2], printLine, nullptr, err, sizeof err) != 0) {
      std::fprintf(stderr, "zncatc: %s\n", err);
      return 1;
    }
    return 0;
  }
  const char *source = nullptr;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-o") && i + 1 < argc) {
      output = argv[++i];
    } else if (argv[i][0] == '-' || source) {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      source = argv[i];
    }
  }
  if (!source) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (output.empty()) {
    output = source;
    const size_t slash = output.find_last_of('/'), dot = output.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
      output.erase(dot);
    output += ".zmb";
  }
  znMsgCmpT *cmp = znMsgCmpCreate();
  int rc = znMsgCmpReadSource(cmp, source, err, sizeof err);
  if (rc == 0) rc = znMsgCmpWrite(cmp, output.c_str(), err, sizeof err);
  znMsgCmpFree(cmp);
  if (rc != 0) {
    std::fprintf(stderr, "zncatc: %s\n", err);
    return 1;
  }
  return 0;
}
