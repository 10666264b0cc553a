// Runs the path functions on mutated names and checks that none writes past its 256-byte
// output buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "znlib/znAdir.h"
#include "znlib/znPath.h"

namespace {

// A 256-byte buffer followed by guard bytes that must survive every call.
struct Guarded {
  char buf[ZN_PATH_BUF];
  char guard[64];
  Guarded() { std::memset(guard, 0x5A, sizeof guard); }
  ~Guarded() {
    for (char g : guard)
      if (g != 0x5A) std::abort();
  }
};

int Count(const char *, void *data) { return ++*static_cast<int *>(data) < 4 ? 1 : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Keep '*' and '?' away from the disk walk of huge trees: listings stay in the current
  // directory or a missing one.
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::string path = text.substr(0, text.find('\0'));
  const char *p = path.c_str();
  Guarded a, b, c, d, e;
  znPathSplitName(p, a.buf, b.buf, c.buf, d.buf, e.buf);
  znPathSlashes(p, a.buf);
  znPathFull(p, b.buf);
  const size_t half = path.size() / 2;
  const std::string left = path.substr(0, half), right = path.substr(half);
  znPathJoin(c.buf, left.c_str(), right.c_str(), left.c_str(), right.c_str());
  if (path.size() < ZN_PATH_BUF) {
    std::strcpy(d.buf, p);
    znPathNormalize(d.buf);
    std::strcpy(e.buf, p);
    znPathMerge(e.buf, "\\base\\dir\\");
    std::strcpy(a.buf, p);
    znPathAppendDir(a.buf, right.c_str());
  }
  znPathStat(p, nullptr, nullptr, nullptr);
  znPathCheckFull(p, ZN_KIND_ANY, c.buf);
  if (path.find_first_of("*?") != std::string::npos &&
      path.find_first_of("\\/:") == std::string::npos) {
    int seen = 0;
    znPathForEach(p, ZN_KIND_ANY, Count, &seen);
  }
  znAdirFind(p, ZN_KIND_FILE, b.buf);
  return 0;
}
