// A library with resources of its own, entered into the program's search chain the way the
// suite library enters itself when it is loaded.
#include <afx/afx.h>

static AFX_EXTENSION_MODULE extModule;

extern "C" TOLVEN_EXPORT void afx_test_extlib_enter() {
  AfxInitExtensionModule(extModule, tolvenModuleFromAddress((const void *)&afx_test_extlib_enter));
  new CDynLinkLibrary(extModule);
}

extern "C" TOLVEN_EXPORT void afx_test_extlib_leave() { AfxTermExtensionModule(extModule, TRUE); }
