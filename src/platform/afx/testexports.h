// The framework internals that the test-driving library (testing/) reaches, exported from
// the framework library for it alone.  Declared here first so that afximpl.h's own
// declarations of them inherit the export; nothing outside the tree may call them, and the
// export check lists each of them by name.  They go when the framework offers the
// test-driving library an interface of its own.
#ifndef TOLVEN_PLATFORM_AFX_TESTEXPORTS_H
#define TOLVEN_PLATFORM_AFX_TESTEXPORTS_H

#include <win32/windef.h>

#include <string>
#include <vector>

class QMenu;
class QString;

namespace tolven::afx {

struct Window;
struct Hooks;
struct MessageBoxRecord;
struct HelpRecord;

TOLVEN_EXPORT Window *W(HWND h);
TOLVEN_EXPORT QString ToQt(const char *text, int len);
TOLVEN_EXPORT void EnsureApplication();
TOLVEN_EXPORT bool IsPushButton(Window *w);
TOLVEN_EXPORT QMenu *OpenPopup(Window *frame, int index);
TOLVEN_EXPORT void ClosePopup(Window *frame, QMenu *menu);
TOLVEN_EXPORT Hooks &TestHooks();
TOLVEN_EXPORT std::vector<MessageBoxRecord> &MessageBoxLog();
TOLVEN_EXPORT std::vector<HelpRecord> &HelpLog();
TOLVEN_EXPORT std::string HelpText();

}  // namespace tolven::afx

#endif
