// The demo tool's application object, main frame, document windows and information dialog.
#include "DemoApp.h"

#include "resource.h"

#include <tolven/Splash.h>
#include <win32/crt.h>
#include <znlib/znErr.h>
#include <znlib/znErrOut.h>

#include <cstring>

// ---- the information dialog ----

CAppInfoDialog::CAppInfoDialog(CAmbrelOffice *pOffice, CWnd *pParent)
    : CDialog(IDD_APPINFO, pParent), m_pOffice(pOffice) {}

// Fills the controls from the office object each time the dialog opens. A null project or log name
// is replaced by a text in parentheses, and a null directory leaves out the "in" part, so no null
// pointer reaches Format or the string addition.
BOOL CAppInfoDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  LPCSTR project = m_pOffice->GetActiveProject();
  CString line;
  line.Format("%s", project ? project : "(none)");
  if (LPCSTR dir = m_pOffice->GetActiveProjectDir()) line += CString("  in  ") + dir;
  SetDlgItemText(IDC_APPINFO_PROJECT, line);
  LPCSTR log = znErrLogName();
  SetDlgItemText(IDC_APPINFO_LOG, log ? log : "(nothing logged yet)");
  auto *products = static_cast<CListBox *>(GetDlgItem(IDC_APPINFO_PRODUCTS));
  for (int i = 0; products && i < m_pOffice->GetNumProducts(); ++i)
    products->AddString(m_pOffice->GetProductName(static_cast<OfficeProductsT>(i)));
  return TRUE;
}

// ---- document windows ----

BEGIN_MESSAGE_MAP(CDemoChild, CMDIChildWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CDemoChild::CDemoChild(Kind kind) : m_kind(kind) {}

// A sheet shows a gate with its nets; a netlist shows its lines.
void CDemoChild::OnPaint() {
  // Constructing CPaintDC begins the paint and validates the update region; without it Windows
  // would keep sending WM_PAINT for the same area.
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(&rc, RGB(250, 250, 244));
  dc.SetBkMode(TRANSPARENT);
  if (m_kind == Schematic) {
    // The gate spans x 90 to 170 and y 40 to 120, so the inputs at y 60 and 100 end on its left
    // edge and the output leaves at y 80, half-way down. Each net label sits 16 above its line,
    // for example 44 for the one at 60.
    dc.Rectangle(90, 40, 170, 120);
    dc.TextOut(112, 72, CString("U5"));
    const int inputs[] = {60, 100};
    for (int y : inputs) {
      dc.MoveTo(30, y);
      dc.LineTo(90, y);
    }
    dc.MoveTo(170, 80);
    dc.LineTo(240, 80);
    dc.TextOut(30, 44, CString("CLK"));
    dc.TextOut(30, 84, CString("EN"));
    dc.TextOut(200, 64, CString("Q"));
  } else {
    static const char *const kLines[] = {"net CLK   U5.1  U7.3", "net EN    U5.2",
                                         "net Q     U5.3  U9.1", "net CARRY U2.4  U7.4"};
    int y = 12;
    for (const char *line : kLines) {
      dc.TextOut(12, y, line, static_cast<int>(std::strlen(line)));
      y += 18;
    }
  }
}

// ---- the main frame ----

BEGIN_MESSAGE_MAP(CDemoFrame, CCustomFrameWnd)
ON_COMMAND(ID_FILE_NEW_SCHEMATIC, OnNewSchematic)
ON_COMMAND(ID_FILE_NEW_NETLIST, OnNewNetlist)
ON_COMMAND(ID_FILE_CLOSE_DOCUMENT, OnCloseDocument)
ON_UPDATE_COMMAND_UI(ID_FILE_CLOSE_DOCUMENT, OnUpdateCloseDocument)
ON_COMMAND(ID_FILE_SET_ACTIVE_PROJECT, OnSetActiveProject)
ON_COMMAND(ID_FILE_EXIT, OnExit)
ON_COMMAND(ID_TOOLS_CUSTOMIZE, OnCustomize)
ON_COMMAND(ID_DESIGN_CHECK, OnDesignCheck)
ON_COMMAND(ID_NETLIST_CHECK, OnDesignCheck)
ON_COMMAND(ID_HELP_ABOUT, OnHelpAbout)
END_MESSAGE_MAP()

CDemoFrame::CDemoFrame(CAmbrelOffice *pOffice) : m_pOffice(pOffice) {}

// The application's main window pointer is cleared while the frame still exists, because the base
// call deletes it and m_pMainWnd would then dangle.
void CDemoFrame::PostNcDestroy() {
  if (CWinApp *app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  CCustomFrameWnd::PostNcDestroy();  // deletes the frame
}

CDemoChild *CDemoFrame::OpenDocument(CDemoChild::Kind kind) {
  // One counter serves both kinds, so a first sheet is Sheet1.sch and a netlist opened next is
  // Netlist2.net. It rises before the window is created, so a failed attempt still uses up a
  // number.
  ++m_nDocuments;
  CString title;
  title.Format(kind == CDemoChild::Schematic ? "Sheet%d.sch" : "Netlist%d.net", m_nDocuments);
  auto *child = new CDemoChild(kind);
  CDemoApp &app = DemoApp();
  // The child borrows the menu handle. The application owns both bars, shares them among all
  // documents and destroys them in ExitInstance.
  child->SetHandles(kind == CDemoChild::Schematic ? app.m_hSchematicMenu : app.m_hNetlistMenu,
                    nullptr);
  if (!child->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, rectDefault,
                     this)) {
    delete child;
    AfxMessageBox("Unable to open a document window", MB_ICONHAND);
    return nullptr;
  }
  MDIActivate(child);
  // The handle is kept beside the pointer because a closed child deletes itself: LastOpened tests
  // the stored handle with IsWindow and need not read through a pointer to a deleted object.
  m_pLastOpened = child;
  m_hLastOpened = child->m_hWnd;
  return child;
}

void CDemoFrame::OnNewSchematic() { OpenDocument(CDemoChild::Schematic); }
void CDemoFrame::OnNewNetlist() { OpenDocument(CDemoChild::Netlist); }

void CDemoFrame::OnCloseDocument() {
  if (CMDIChildWnd *child = MDIGetActive()) child->MDIDestroy();
}

void CDemoFrame::OnUpdateCloseDocument(CCmdUI *pCmdUI) {
  pCmdUI->Enable(MDIGetActive() != nullptr);
}

void CDemoFrame::OnSetActiveProject() {
  if (!m_pOffice->SetActiveProject())
    AfxMessageBox("No active project: the project manager did not choose one.", MB_ICONEXCLAMATION);
  // Runs after a failure too, so the title and status line show what the office object holds now,
  // whichever way the choice went.
  ShowActiveProject();
}

void CDemoFrame::ShowActiveProject() {
  LPCSTR project = m_pOffice->GetActiveProject();
  CString title(DEMO_APP_NAME);
  if (project) title += CString(" - ") + project;
  SetWindowText(title);
  char cwd[MAX_PATH];
  CString status;
  status.Format("Working in %s", _getcwd(cwd, sizeof cwd) ? cwd : "?");
  SetMessageText(status);
}

// Posting lets this command handler return before the close, and with it the deletion of the
// frame, is processed.
void CDemoFrame::OnExit() { PostMessage(WM_CLOSE); }

void CDemoFrame::OnCustomize() { CustomizeMenu(); }

// What a check of the sample design finds.  The lines name a sheet, then "net" or "com" and
// the object, so the message tracker can have the schematic editor show it.
void CDemoFrame::OnDesignCheck() {
  // The tour compares the tracker's lines with these rows, order and wording included, so a change
  // here needs the same change in Tour::Tracker. The summary below is fixed text as well: its 2
  // errors and 1 warning are the rows counted by severity.
  static const struct {
    int32_t number, severity;
    const char *text;
  } kFindings[] = {
      {31, ZN_SEV_WARNING, "adder com U5: pin 3 is not connected"},
      {17, ZN_SEV_ERROR, "adder net CLK: not driven"},
      {18, ZN_SEV_ERROR, "counter net RST: driven by U1 and U2"},
      {40, ZN_SEV_STATUS, "Design check done: 2 sheets, 14 nets, 9 components"},
  };
  for (const auto &f : kFindings)
    znErrReport(1, znErrCreate(nullptr, "demo", f.number, f.severity, f.text));
  SetMessageText("Design check: 2 errors, 1 warning");
}

void CDemoFrame::OnHelpAbout() {
  // The dialog is only constructed here. It lives on this stack frame, so the pointer handed over
  // is good until DoHelpAbout returns.
  CAppInfoDialog info(m_pOffice);
  m_pOffice->DoHelpAbout(&info, "DEMO", nullptr, nullptr, nullptr, nullptr, nullptr);
}

char *CDemoFrame::PreprocessArguments(const char *lpszText) {
  if (!lpszText) return nullptr;
  // The low bit of the counter picks the slot: calls use 0, 1, 0 and so on. A returned pointer
  // therefore survives one further call and is overwritten by the second.
  std::string &out = m_strExpanded[m_nExpanded++ & 1];
  out = lpszText;
  const std::string placeholder = "$PROJDIR";
  LPCSTR dir = m_pOffice->GetActiveProjectDir();
  // With no active project directory the loop never runs and the placeholder stays in the text.
  // Otherwise the search resumes behind the inserted directory, so a directory that itself
  // contained $PROJDIR could not make the loop endless.
  for (size_t at = out.find(placeholder); dir && at != std::string::npos;
       at = out.find(placeholder, at)) {
    out.replace(at, placeholder.size(), dir);
    at += std::strlen(dir);
  }
  return out.data();
}

// ---- the application ----

CDemoApp::CDemoApp() : CWinApp(DEMO_APP_NAME) {}

namespace {

// Detach takes the handle away from the local CMenu, whose destructor would otherwise destroy the
// menu. The caller owns the result, null if loading failed.
HMENU LoadBar(UINT id) {
  CMenu menu;
  return menu.LoadMenu(id) ? menu.Detach() : nullptr;
}

}  // namespace

BOOL CDemoApp::InitInstance() {
  SetRegistryKey("Zentrava");
  m_pOffice = new CAmbrelOffice;
  m_pOffice->Initialize(m_hInstance);
  m_pOffice->SetInstance(m_hInstance);
  CSplash_new(DEMO_SPLASH_BITMAP, DEMO_SPLASH_TIME);

  m_hSchematicMenu = LoadBar(IDR_SCHEMATIC);
  m_hNetlistMenu = LoadBar(IDR_NETLIST);
  // The frame keeps the office pointer it is given, so the office object is made first and
  // outlives it until ExitInstance.
  auto *frame = new CDemoFrame(m_pOffice);
  frame->CreateCustomMenu(DEMO_MENU_KEY, ID_TOOLS_CUSTOMIZE);
  if (!m_hSchematicMenu || !m_hNetlistMenu || !frame->LoadFrame(IDR_MAINFRAME)) {
    AfxMessageBox("Unable to create the main window", MB_ICONHAND);
    delete frame;
    m_nExitCode = 1;
    return FALSE;
  }
  m_pMainWnd = frame;
  frame->ShowWindow(SW_SHOW);
  frame->ShowActiveProject();

  // A tour takes the place of the message loop. Returning FALSE sends the framework straight to
  // ExitInstance, which hands m_nExitCode, the tour's result, to the system.
  if (!m_strTourDir.empty()) {
    m_nExitCode = RunTour(*this, *frame, m_strTourDir);
    if (::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    m_pMainWnd = nullptr;
    return FALSE;
  }
  return TRUE;
}

// Also runs after InitInstance returned FALSE, so either menu may still be null here. The base
// class's return value is dropped in favour of m_nExitCode, which stays 0 unless start-up or the
// tour set it.
int CDemoApp::ExitInstance() {
  CSplash_delete();
  delete m_pOffice;
  m_pOffice = nullptr;
  if (m_hSchematicMenu) ::DestroyMenu(m_hSchematicMenu);
  if (m_hNetlistMenu) ::DestroyMenu(m_hNetlistMenu);
  m_hSchematicMenu = m_hNetlistMenu = nullptr;
  CWinApp::ExitInstance();
  return m_nExitCode;
}
