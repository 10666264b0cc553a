// The seam the test-driving library reaches the framework through, and the records it reads:
// kept only while a driver is attached.
#include "testseam.h"

#include "presenter.h"

namespace tolven::afx {
namespace {

// Queries here resolve a handle through W on each call, so a dead window gives null, false or an
// empty result instead of a stale pointer. Records flow the other way: the framework calls the two
// Record functions, which append only while this flag is set. Answers waiting to be used sit in
// TestHooks() and can be queued whether or not a driver is attached. Attaching and detaching
// change this flag alone, so logs and queued answers outlast both until they are cleared.
bool g_attached = false;

// A local static is built on first use, so a record made during start-up finds the log ready.
// Callers of MessageBoxes() hold a reference to this same vector and see later records and
// clearing.
std::vector<afxseam::MessageBoxRecord> &MessageBoxLog() {
  static std::vector<afxseam::MessageBoxRecord> log;
  return log;
}
std::vector<afxseam::HelpRecord> &HelpLog() {
  static std::vector<afxseam::HelpRecord> log;
  return log;
}

const char *KindName(Kind k) {
  switch (k) {
    case Kind::Button:
      return "BUTTON";
    case Kind::Edit:
      return "EDIT";
    case Kind::ListBox:
      return "LISTBOX";
    case Kind::ComboBox:
      return "COMBOBOX";
    case Kind::Static:
      return "STATIC";
    case Kind::Dialog:
      return "DIALOG";
    case Kind::Frame:
      return "FRAME";
    case Kind::MdiClient:
      return "MDICLIENT";
    case Kind::MdiChild:
      return "MDICHILD";
    default:
      return "WINDOW";
  }
}

}  // namespace

Hooks &TestHooks() {
  static Hooks h;
  return h;
}

// A null text or caption is stored as an empty string, because a std::string cannot be built from
// a null pointer.
void RecordMessageBox(LPCSTR text, LPCSTR caption, UINT type, int answer) {
  if (g_attached)
    MessageBoxLog().push_back(
        afxseam::MessageBoxRecord{text ? text : "", caption ? caption : "", type, answer});
}

void RecordHelpRequest(const std::string &file, UINT command, const std::string &keyword,
                       ULONG_PTR data, bool shown) {
  if (g_attached) HelpLog().push_back(afxseam::HelpRecord{file, command, keyword, data, shown});
}

}  // namespace tolven::afx

namespace tolven::afxseam {

using afx::W;
using afx::Window;

void Attach() { afx::g_attached = true; }
void Detach() { afx::g_attached = false; }
bool Attached() { return afx::g_attached; }

void EnsureApplication() { afx::EnsureApplication(); }
QString ToQt(const char *text) { return afx::ToQt(text); }

QWidget *Widget(HWND h) {
  Window *w = W(h);
  return w ? w->widget.data() : nullptr;
}
QWidget *ClientWidget(HWND h) {
  Window *w = W(h);
  return w ? w->client.data() : nullptr;
}
HWND HandleOf(const QWidget *widget) { return afx::HandleOf(widget); }

// On failure *out keeps what it held. The kind is a string literal, so it stays readable after the
// window is gone.
bool Facts(HWND h, WindowFacts *out) {
  Window *w = W(h);
  if (!w || !out) return false;
  *out = WindowFacts{afx::KindName(w->kind), w->id, w->style, afx::IsPushButton(w),
                     w->kind == afx::Kind::Frame};
  return true;
}

// The list is a copy, so a caller can destroy windows while walking it.
std::vector<HWND> Children(HWND h) {
  Window *w = W(h);
  return w ? w->children : std::vector<HWND>();
}

QMenu *OpenPopup(HWND frame, int index) {
  Window *f = W(frame);
  return f ? afx::OpenPopup(f, index) : nullptr;
}
void ClosePopup(HWND frame, QMenu *menu) {
  if (Window *f = W(frame)) afx::ClosePopup(f, menu);
}

void QueueModalAction(std::function<void(CDialog *)> fn) {
  afx::TestHooks().modal.push_back(std::move(fn));
}
size_t PendingModalActions() { return afx::TestHooks().modal.size(); }
void QueueMessageBoxAnswer(int answer) { afx::TestHooks().messageBoxAnswers.push_back(answer); }
void QueueFileAnswer(const std::string &path) { afx::TestHooks().fileAnswers.push_back(path); }

const std::vector<MessageBoxRecord> &MessageBoxes() { return afx::MessageBoxLog(); }
void ClearMessageBoxes() {
  afx::MessageBoxLog().clear();
  afx::TestHooks().messageBoxAnswers.clear();
}
const std::vector<HelpRecord> &HelpRequests() { return afx::HelpLog(); }
void ClearHelpRequests() { afx::HelpLog().clear(); }
std::string HelpViewerText() { return afx::HelpText(); }

}  // namespace tolven::afxseam
