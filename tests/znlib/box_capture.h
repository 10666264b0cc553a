// Message boxes recorded instead of shown, for tests of output without a console.
#ifndef TOLVEN_TESTS_ZNLIB_BOX_CAPTURE_H
#define TOLVEN_TESTS_ZNLIB_BOX_CAPTURE_H

#include <string>
#include <vector>

#include "win32/windows.h"

namespace zntest {

struct Box {
  std::string text, caption;
  UINT type;
};

inline std::vector<Box> &Boxes() {
  static std::vector<Box> boxes;
  return boxes;
}

inline int RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  Boxes().push_back({text ? text : "", caption ? caption : "", type});
  return IDOK;
}

// No console from here on, and every box is recorded.
inline void RecordBoxesWithoutConsole() {
  setenv("TOLVEN_CONSOLE", "0", 1);
  tolvenSetMessageBoxPresenter(RecordBox);
  Boxes().clear();
}

}  // namespace zntest

#endif
