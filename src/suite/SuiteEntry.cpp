// The library's entry: when the library is loaded it enters itself into the framework's
// resource and class search chain as an extension module, so that its dialog templates,
// bitmaps and strings are found by name from any tool.  The open-tracker array lives here,
// as long as the library.
#include <tolven/AmbrelOffice.h>

#include <afx/afxapp.h>

namespace {

// Defined before the entry so that it is constructed before the entry runs and destroyed
// after the entry's own clean-up.
CObArray g_openTrackers;

AFX_EXTENSION_MODULE g_extensionModule = {};

struct LibraryEntry {
  CDynLinkLibrary *pLink = nullptr;

  LibraryEntry() {
    HMODULE self = tolvenModuleFromAddress(&g_extensionModule);
    (void)AfxInitExtensionModule(g_extensionModule, self);
    pLink = new CDynLinkLibrary(g_extensionModule);
  }
  // A library taken out of the process must leave the search chain with it, or the next
  // resource lookup would walk into unmapped memory.
  ~LibraryEntry() { delete pLink; }
};

LibraryEntry g_entry;

}  // namespace

CObArray *tolvenOpenTrackers(void) { return &g_openTrackers; }
