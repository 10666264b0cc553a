// Compiles a mutated catalogue source.  What compiles must open in the library, give every
// text back, and dump to a source that compiles to a catalogue with the same dump (a source
// that names no version gets one in its dump, so the bytes themselves may differ).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "znlib/znMsg.h"
#include "znlib/znmsgcmp.h"

namespace {

std::string Slurp(const std::string &path) {
  std::string bytes;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

void Append(void *data, const char *line) {
  *static_cast<std::string *>(data) += std::string(line) + "\n";
}

int Touch(void *data, const char *text) {
  *static_cast<size_t *>(data) += text[0] != 0;
  return 1;
}

// Compiles SOURCE into PATH; false (with the compiler's reason refused) when it is refused.
bool Compile(const std::string &source, const std::string &path) {
  znMsgCmpT *cmp = znMsgCmpCreate();
  char err[512];
  const bool ok =
      znMsgCmpReadText(cmp, source.data(), source.size(), "fuzzed.msg", err, sizeof err) == 0;
  if (ok && znMsgCmpWrite(cmp, path.c_str(), err, sizeof err) != 0) {
    std::fprintf(stderr, "a source that reads cannot be written: %s\n", err);
    std::abort();
  }
  znMsgCmpFree(cmp);
  return ok;
}

// The dump of PATH without the comment that says names are not stored.
std::string Dump(const std::string &path) {
  std::string dumped;
  char err[512];
  if (znMsgCmpDump(path.c_str(), Append, &dumped, err, sizeof err) != 0) {
    std::fprintf(stderr, "a compiled catalogue does not dump: %s\n", err);
    std::abort();
  }
  if (dumped.rfind("/*", 0) == 0) dumped.erase(0, dumped.find('\n') + 1);
  return dumped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string zmb = fuzzsvc::Dir() + "/fuzzsrc.zmb";
  if (!Compile(std::string(reinterpret_cast<const char *>(data), size), zmb)) return 0;

  znMsgFileT *file = nullptr;
  fuzzsvc::Guarded([&] { file = znMsgFileOpen("fuzzsrc", 0, 0, 0, 0); });
  if (!file) {
    std::fprintf(stderr, "a compiled catalogue does not open\n");
    std::abort();
  }
  size_t total = 0;
  for (int32_t number = 0; number < 64; ++number)
    fuzzsvc::Guarded([&] { znMsgText(file, number, Touch, &total); });
  znMsgFileClose(file);

  const std::string dumped = Dump(zmb);
  const std::string again = fuzzsvc::Dir() + "/fuzzsrc2.zmb";
  if (!Compile(dumped, again) || Dump(again) != dumped) {
    std::fprintf(stderr, "the dump does not compile to the same catalogue:\n%s\n", dumped.c_str());
    std::abort();
  }
  // Compiled a second time, the catalogue carries every name and stays as it is.
  const std::string third = fuzzsvc::Dir() + "/fuzzsrc3.zmb";
  if (!Compile(Dump(again), third) || Slurp(third) != Slurp(again)) {
    std::fprintf(stderr, "a named catalogue does not compile back to its bytes\n");
    std::abort();
  }
  return 0;
}
