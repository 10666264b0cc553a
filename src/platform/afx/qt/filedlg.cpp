// The file dialog: filters, default extension and the checks its flags ask for, with the
// answer coming from a test driver, a person (Qt's file dialog), or nobody (cancelled).
#include "presenter.h"

#include <QFileDialog>

#include <cstdio>
#include <cstring>

using namespace tolven::afx;

// Asks for a file in a loop until an answer passes the checks or the dialog is cancelled. The
// constructor points m_ofn into the object's own buffers, and DoModal reads its settings back from
// there. An answer becomes a full path, may gain the default extension, and is then tested against
// the flags; a refusal asks again. Once accepted, the path and the offsets of its name and
// extension are stored, and the getters cut their results from them.
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName,
                         DWORD dwFlags, LPCSTR lpszFilter, CWnd *pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog) {
  std::memset(&m_ofn, 0, sizeof m_ofn);
  std::memset(m_szFileName_, 0, sizeof m_szFileName_);
  std::memset(m_szFileTitle_, 0, sizeof m_szFileTitle_);
  m_pParentWnd = pParentWnd;
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.Flags = dwFlags;
  m_ofn.hwndOwner = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  if (lpszDefExt) m_strDefExt_ = lpszDefExt;
  // Points into the object's copy, so the caller's string need not outlive the constructor.
  m_ofn.lpstrDefExt = lpszDefExt ? m_strDefExt_.c_str() : nullptr;
  if (lpszFileName) std::snprintf(m_szFileName_, sizeof m_szFileName_, "%s", lpszFileName);
  m_ofn.lpstrFile = m_szFileName_;
  m_ofn.nMaxFile = sizeof m_szFileName_;
  m_ofn.lpstrFileTitle = m_szFileTitle_;
  m_ofn.nMaxFileTitle = sizeof m_szFileTitle_;
  if (lpszFilter) {
    m_strFilter_ = lpszFilter;
    // Turns "Text|*.txt||" into zero-separated strings closed by an empty one, the form that
    // Filters walks.
    for (char &c : m_strFilter_)
      if (c == '|') c = '\0';
    m_ofn.lpstrFilter = m_strFilter_.c_str();
  }
}

CFileDialog::~CFileDialog() = default;

namespace {

// Reads name and pattern in turns, stepping over each terminator, until an empty string. "Text",
// "*.txt", "" gives one pair.
std::vector<std::pair<std::string, std::string>> Filters(LPCSTR f) {
  std::vector<std::pair<std::string, std::string>> out;
  while (f && *f) {
    std::string name = f;
    f += name.size() + 1;
    // A last name without a pattern is dropped.
    if (!*f) break;
    std::string pattern = f;
    f += pattern.size() + 1;
    out.emplace_back(name, pattern);
  }
  return out;
}

}  // namespace

INT_PTR CFileDialog::DoModal() {
  Hooks &hooks = TestHooks();
  // The default extension is given as "exe", ".exe" or "*.exe".
  std::string defExt = m_ofn.lpstrDefExt ? m_ofn.lpstrDefExt : "";
  while (!defExt.empty() && (defExt[0] == '*' || defExt[0] == '.')) defExt.erase(0, 1);
  // Each pass needs a new answer, so a refused test answer uses up the next one in the queue.
  for (;;) {
    std::string answer;
    if (!hooks.fileAnswers.empty()) {
      answer = hooks.fileAnswers.front();
      hooks.fileAnswers.pop_front();
    } else if (Interactive()) {
      QStringList filters;
      // Qt separates the patterns in a filter by spaces, so "*.txt;*.doc" is shown as "(*.txt
      // *.doc)".
      for (auto &f : Filters(m_ofn.lpstrFilter))
        filters << ToQt((f.first + " (" + f.second + ")").c_str()).replace(';', ' ');
      QFileDialog dlg;
      dlg.setOption(QFileDialog::DontUseNativeDialog);
      dlg.setNameFilters(filters);
      dlg.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
      if (m_ofn.lpstrInitialDir)
        dlg.setDirectory(QString::fromStdString(HostPath(m_ofn.lpstrInitialDir)));
      if (m_szFileName_[0]) dlg.selectFile(ToQt(m_szFileName_));
      if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return IDCANCEL;
      answer = dlg.selectedFiles().first().toStdString();
    } else {
      std::fprintf(
          stderr, "tolven: nobody at the machine to choose a file; the file dialog is cancelled\n");
      return IDCANCEL;
    }
    if (answer.empty()) return IDCANCEL;
    std::string path = answer[0] == '/' ? PlatformPath(answer) : answer;
    char full[MAX_PATH];
    if (GetFullPathNameA(path.c_str(), sizeof full, full, nullptr)) path = full;
    // Adding an extension below only lengthens the end of the path, so this position stays right
    // for the offsets.
    size_t slash = path.find_last_of('\\');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The extension is added only to a name without a dot that names nothing on disk yet. It is
    // cut to three characters: "page" with "html" becomes "page.htm".
    if (!defExt.empty() && name.find('.') == std::string::npos &&
        GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      path += "." + defExt.substr(0, 3);
      name += "." + defExt.substr(0, 3);
    }
    // Asked again because the path may have just gained an extension. A directory does not count
    // as an existing file.
    DWORD attr = GetFileAttributesA(path.c_str());
    bool exists = attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
    char msg[MAX_PATH + 128];
    if ((m_ofn.Flags & OFN_FILEMUSTEXIST) && !exists) {
      std::snprintf(msg, sizeof msg,
                    "%s\nFile not found.\nPlease verify the correct file name was given.",
                    path.c_str());
      MessageBoxA(m_ofn.hwndOwner, msg, m_bOpenFileDialog ? "Open" : "Save As",
                  MB_OK | MB_ICONEXCLAMATION);
      continue;
    }
    if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && exists) {
      std::snprintf(msg, sizeof msg, "%s already exists.\nDo you want to replace it?",
                    path.c_str());
      if (MessageBoxA(m_ofn.hwndOwner, msg, "Save As", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        continue;
    }
    // Ends as a cancel rather than storing a shortened path that would name another file.
    if (path.size() >= sizeof m_szFileName_) return IDCANCEL;
    std::snprintf(m_szFileName_, sizeof m_szFileName_, "%s", path.c_str());
    std::snprintf(m_szFileTitle_, sizeof m_szFileTitle_, "%s", name.c_str());
    // For C:\DIR\A.TXT the last backslash is at 6, so the name starts at 7; the dot is at 1 in the
    // name, so the extension starts at 7 + 1 + 1 = 9. An extension offset of 0 means there is
    // none.
    m_ofn.nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = name.rfind('.');
    m_ofn.nFileExtension =
        static_cast<WORD>(dot == std::string::npos ? 0 : m_ofn.nFileOffset + dot + 1);
    if (exists && (attr & FILE_ATTRIBUTE_READONLY) && !(m_ofn.Flags & OFN_HIDEREADONLY))
      m_ofn.Flags |= OFN_READONLY;
    // For a file in the root, such as C:\A.TXT, the backslash at 2 is kept, since "C:" alone means
    // the drive's current directory.
    if (!(m_ofn.Flags & OFN_NOCHANGEDIR) && slash != std::string::npos)
      SetCurrentDirectoryA(path.substr(0, slash == 2 ? 3 : slash).c_str());
    return IDOK;
  }
}

CString CFileDialog::GetPathName() const { return CString(m_szFileName_); }
CString CFileDialog::GetFileName() const { return CString(m_szFileName_ + m_ofn.nFileOffset); }
CString CFileDialog::GetFileExt() const {
  return m_ofn.nFileExtension ? CString(m_szFileName_ + m_ofn.nFileExtension) : CString();
}
// Cuts at the last dot, so A.B.TXT gives A.B.
CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}
