// The presenter's dialogs of its own: message boxes (answered by a test driver, by a person,
// or, with nobody at the machine, by their default button), the help viewer over the help
// files we ship, and the paths between the platform's form and the host's.
#include "presenter.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tolven::afx {

namespace {

// Whether the bytes are well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool IsUtf8(const unsigned char *p, size_t n) {
  for (size_t i = 0; i < n;) {
    const unsigned c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    char32_t cp, least;
    // least is the smallest code point that needs this length, which is how overlong forms are
    // caught below.
    if ((c & 0xE0) == 0xC0)
      len = 2, cp = c & 0x1F, least = 0x80;
    else if ((c & 0xF0) == 0xE0)
      len = 3, cp = c & 0x0F, least = 0x800;
    else if ((c & 0xF8) == 0xF0)
      len = 4, cp = c & 0x07, least = 0x10000;
    else
      return false;
    // Written as a subtraction because i is below n here, so it cannot wrap, and the loop below
    // never reads past the end.
    if (n - i < len) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    // C0 AF decodes to 0x2F, below the least of 0x80, and is refused; ED A0 80 decodes to the
    // surrogate 0xD800 and is refused too.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined stand for the C1
// controls of the same value, as the platform maps them.  The rest is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// A negative len means the text ends at its NUL. The choice of encoding is made for the whole
// text: one malformed byte and all of it is read as Windows-1252. "caf" followed by E9 is not
// UTF-8, since E9 needs two more bytes, and so becomes "café".
QString ToQt(const char *text, int len) {
  if (!text) return {};
  const size_t n = len < 0 ? std::strlen(text) : static_cast<size_t>(len);
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  if (IsUtf8(p, n)) return QString::fromUtf8(text, static_cast<qsizetype>(n));
  QString out;
  out.reserve(static_cast<qsizetype>(n));
  for (size_t i = 0; i < n; ++i)
    out +=
        QChar(p[i] >= 0x80 && p[i] < 0xA0 ? kCp1252High[p[i] - 0x80] : static_cast<char16_t>(p[i]));
  return out;
}

std::string FromUtf16(const std::u16string &text) {
  return QString::fromStdU16String(text).toStdString();
}

// Empty when the conversion fails or the result does not fit; FindHelpFile relies on that to fall
// back to the name as given.
std::string HostPath(const std::string &platformPath) {
  char buf[4096];
  DWORD n = tolvenPathToHost(platformPath.c_str(), buf, sizeof buf);
  return n && n < sizeof buf ? std::string(buf, n) : std::string();
}

// Unlike HostPath, this falls back to the path it was given.
std::string PlatformPath(const std::string &hostPath) {
  char buf[4096];
  DWORD n = tolvenPathFromHost(hostPath.c_str(), buf, sizeof buf);
  return n && n < sizeof buf ? std::string(buf, n) : hostPath;
}

// Queued test answers come first, so a test never opens a dialog while one is left. All three
// routes end in RecordMessageBox, so each box is recorded along with its answer.
int PresentMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  int answer;
  Hooks &hooks = TestHooks();
  if (!hooks.messageBoxAnswers.empty()) {
    answer = hooks.messageBoxAnswers.front();
    hooks.messageBoxAnswers.pop_front();
  } else if (!Interactive()) {
    // A newline is added only if the text lacks one. The length is tested first, because an empty
    // text has no last character.
    size_t n = text ? std::strlen(text) : 0;
    std::fprintf(stderr, "%s: %s%s", caption ? caption : "", text ? text : "",
                 n && text[n - 1] == '\n' ? "" : "\n");
    answer = tolvenMessageBoxDefaultAnswer(type);
  } else {
    QMessageBox box;
    box.setText(ToQt(text ? text : ""));
    box.setWindowTitle(ToQt(caption ? caption : ""));
    switch (type & MB_ICONMASK) {
      case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
      case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
      case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
      case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
      default:
        break;
    }
    struct B {
      const char *label;
      int id;
    };
    std::vector<B> buttons;
    switch (type & MB_TYPEMASK) {
      case MB_OKCANCEL:
        buttons = {{"OK", IDOK}, {"Cancel", IDCANCEL}};
        break;
      case MB_ABORTRETRYIGNORE:
        buttons = {{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}};
        break;
      case MB_YESNOCANCEL:
        buttons = {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
        break;
      case MB_YESNO:
        buttons = {{"&Yes", IDYES}, {"&No", IDNO}};
        break;
      case MB_RETRYCANCEL:
        buttons = {{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}};
        break;
      default:
        buttons = {{"OK", IDOK}};
        break;
    }
    std::vector<std::pair<QPushButton *, int>> made;
    // All the buttons share one role, so the answer is found by comparing the clicked button's
    // pointer, not from its role.
    for (const B &b : buttons)
      made.emplace_back(box.addButton(ToQt(b.label), QMessageBox::AcceptRole), b.id);
    // The default-button bits divided by 0x100 give the index: MB_DEFBUTTON2 is 0x100, hence 1. An
    // index beyond the buttons, such as 2 in a Yes/No box, falls back to the first.
    size_t def = ((type & MB_DEFMASK) >> 8) < made.size() ? ((type & MB_DEFMASK) >> 8) : 0;
    box.setDefaultButton(made[def].first);
    box.setWindowModality(Qt::ApplicationModal);
    if (type & MB_SYSTEMMODAL) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    (void)owner;
    box.exec();
    answer = tolvenMessageBoxDefaultAnswer(type);
    for (auto &m : made)
      if (box.clickedButton() == m.first) answer = m.second;
    // Closed without a button: the answer is IDCANCEL if the box offers Cancel, otherwise the
    // default answer set above.
    if (!box.clickedButton()) {
      bool hasCancel = false;
      for (const B &b : buttons) hasCancel |= b.id == IDCANCEL;
      answer = hasCancel ? IDCANCEL : answer;
    }
  }
  RecordMessageBox(text, caption, type, answer);
  return answer;
}

void InstallPresenters() { tolvenSetMessageBoxPresenter(&PresentMessageBox); }

// ---- help ----
namespace {
// Created by the first WinHelpA that finds its file, then reused. HELP_QUIT only hides it.
QTextBrowser *g_viewer = nullptr;

// Help files are HTML; a keyword is an anchor name, a context number the anchor "context-N".
std::string FindHelpFile(const std::string &name) {
  namespace fs = std::filesystem;
  // The name is tried as a converted path, then as given, and finally by its file name alone in
  // the help directories, so a path that does not exist on this machine can still lead to a
  // shipped file.
  std::string host = HostPath(name);
  // With an error code passed in, a missing file or directory counts as not found instead of
  // throwing.
  std::error_code ec;
  if (!host.empty() && fs::is_regular_file(host, ec)) return host;
  if (fs::is_regular_file(name, ec)) return name;
  std::string base = fs::path(host.empty() ? name : host).filename().string();
  std::vector<std::string> dirs;
  // The directory from the environment is searched before those around the executable, so it takes
  // precedence.
  if (const char *d = std::getenv("TOLVEN_HELP_DIR"); d && *d) dirs.push_back(d);
  char exe[4096];
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  if (n) {
    fs::path dir = fs::path(HostPath(std::string(exe, n))).parent_path();
    dirs.push_back(dir.string());
    dirs.push_back((dir / ".." / "share" / "tolven" / "help").string());
    dirs.push_back((dir / ".." / "share" / "help").string());
  }
  for (const std::string &d : dirs) {
    fs::path p = fs::path(d) / base;
    if (fs::is_regular_file(p, ec)) return p.string();
    // The name's case may differ from the shipped file's.
    for (auto &e : fs::directory_iterator(d, ec))
      if (strcasecmp(e.path().filename().string().c_str(), base.c_str()) == 0)
        return e.path().string();
  }
  return {};
}
}  // namespace

// Empty also when the viewer exists but is hidden, so old text is not taken for help on display.
std::string HelpText() {
  return g_viewer && g_viewer->isVisible() ? g_viewer->toPlainText().toStdString() : std::string();
}

}  // namespace tolven::afx

using namespace tolven::afx;

BOOL WinHelpA(HWND, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
  const std::string asked = lpszHelp ? lpszHelp : "";
  std::string keyword;
  // Only for these commands is dwData a pointer to text. For the others it may be a plain number,
  // which must not be read as an address.
  if (uCommand == HELP_KEY || uCommand == HELP_PARTIALKEY || uCommand == HELP_COMMAND)
    keyword = dwData ? reinterpret_cast<LPCSTR>(dwData) : "";
  // Handled before the file search, so quitting works whatever file is named and even if no viewer
  // was ever made.
  if (uCommand == HELP_QUIT) {
    if (g_viewer) g_viewer->hide();
    RecordHelpRequest(asked, uCommand, keyword, dwData, false);
    return TRUE;
  }
  EnsureApplication();
  std::string file = FindHelpFile(asked);
  if (file.empty()) {
    RecordHelpRequest(asked, uCommand, keyword, dwData, false);
    char msg[512];
    // A very long name is cut to the size of the buffer.
    std::snprintf(msg, sizeof msg, "Cannot find the %s file. Check that the file exists.",
                  asked.c_str());
    MessageBoxA(nullptr, msg, "Help", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (!g_viewer) {
    g_viewer = new QTextBrowser;
    g_viewer->setWindowTitle("Help");
    g_viewer->resize(560, 420);
  }
  QFile f(QString::fromStdString(file));
  f.open(QIODevice::ReadOnly);
  const QByteArray page = f.readAll();
  // Goes through ToQt so that pages in Windows-1252 read correctly as well as those in UTF-8.
  g_viewer->setHtml(ToQt(page.constData(), static_cast<int>(page.size())));
  g_viewer->setWindowTitle(QString::fromStdString(std::filesystem::path(file).filename().string()));
  // Scrolling comes after setHtml, since the anchors belong to the page just loaded. Context 12
  // leads to the anchor "context-12".
  if (uCommand == HELP_KEY || uCommand == HELP_PARTIALKEY)
    g_viewer->scrollToAnchor(ToQt(keyword.c_str()));
  else if (uCommand == HELP_CONTEXT || uCommand == HELP_CONTEXTPOPUP)
    g_viewer->scrollToAnchor(QString("context-%1").arg(static_cast<qulonglong>(dwData)));
  g_viewer->show();
  RecordHelpRequest(asked, uCommand, keyword, dwData, true);
  return TRUE;
}
