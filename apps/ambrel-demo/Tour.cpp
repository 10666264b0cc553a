// The scripted tour: the demo driven as a person would drive it, window by window, under any
// display (normally offscreen).  Each step saves a picture and says what it saw; each check
// says what the step must show.  The report goes to DIR/report.txt and to standard output.
#include "DemoApp.h"

#include "resource.h"

#include <afx/afxtesting.h>
#include <ole/ole2.h>
#include <tolven/ErrorTracker.h>
#include <win32/crt.h>
#include <win32/windows.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <strings.h>

namespace at = tolven::afxtest;
namespace fs = std::filesystem;

namespace {

// Controls of the library's dialogs, as the tool sees them.
enum {
  kAboutTechSupport = 8020,
  kAboutAppInfo = 8022,
  kAboutPicture = 8023,
  kAboutLibraryText = 8024,
  kAboutToolText = 8025,
  kTechDirGroup = 8015,
  kTechDirList = 8016,
  kTechAdirList = 8037,
  kToolsText = 8000,
  kToolsInitialDir = 8001,
  kToolsCommand = 8002,
  kToolsArguments = 8003,
  kToolsAdd = 8004,
  kToolsMoveUp = 8006,
  kToolsList = 8008,
  kToolsUserMenu = 8009,
  kToolsCommonMenu = 8010,
  kToolsBrowse = 8011,
  kTrackerVisit = 8012,
  kTrackerList = 8013,
  kEdHighlighted = 20,
};
// The command id the tour chooses to start the first entry in ToolsCommand.
constexpr int kFirstToolsCommand = 9000;
// Popup positions count from zero: File is 0, Design or Netlist 1, Tools 2 and Help 3. A popup
// inserted into the menu bars shifts these, and the bare 0 and 1 used in the steps with them.
constexpr int kToolsPopup = 2;  // File, Design or Netlist, Tools, Help on a document's bar
constexpr int kHelpPopup = 3;
// The file that the first Tools entry's program is expected to leave in its working directory;
// ToolsCommand deletes it, runs the entry and looks for it again.
const char kMarkFile[] = "demo-tool-ran.txt";
const char kEditorPicture[] = "08-editor.png";

// The separator goes in front of every element but the first, so {"a", "b"} gives "a | b" and an
// empty list gives an empty string.
std::string Join(const std::vector<std::string> &v, const char *sep = " | ") {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) out += (i ? sep : "") + v[i];
  return out;
}

// Reduces menu lines to comparable strings. Separators become "-", the same mark ExpectedTools
// uses, so both lists can be compared with ==.
std::vector<std::string> MenuTexts(const std::vector<at::MenuLine> &lines) {
  std::vector<std::string> out;
  for (const auto &l : lines) out.push_back(l.separator ? "-" : l.text);
  return out;
}

// Keeps a multi-line text on one line of the report by turning each newline into a slash.
std::string OneLine(std::string s) {
  for (char &c : s)
    if (c == '\n') c = '/';
  return s;
}

// Reads one value as text, or nothing when the key or value is missing or the read fails. The size
// passed is one below the buffer's, which keeps a byte free for the terminator written at
// buf[size]; a value longer than 1023 bytes fails the query and counts as absent.
std::optional<std::string> RegText(HKEY root, const std::string &key, const char *value) {
  HKEY h;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return std::nullopt;
  char buf[1024];
  DWORD size = sizeof buf - 1, type = 0;
  LONG rc = RegQueryValueExA(h, value, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  buf[size] = 0;
  return std::string(buf);  // a stored terminator ends the text as well
}

// Turns a path in the platform's form into one the std::filesystem calls can open. If the
// conversion gives nothing or does not fit the buffer, the input comes back unchanged.
std::string HostPath(const std::string &platform) {
  char buf[4096];
  DWORD n = tolvenPathToHost(platform.c_str(), buf, sizeof buf);
  return n && n < sizeof buf ? std::string(buf, n) : platform;
}

std::string Cwd() {
  char buf[MAX_PATH];
  return _getcwd(buf, sizeof buf) ? buf : "";
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A Tools menu as stored: the entries' texts in menu order.
std::vector<std::string> StoredMenu(HKEY root) {
  // The count is stored as text in NUM_MENUS and the entries lie in subkeys Menu_0, Menu_1 and so
  // on. A missing count reads as 0, and an entry without MenuText is skipped, so the result can be
  // shorter than the count.
  std::string key = std::string("Software\\Zentrava\\") + DEMO_MENU_KEY + "\\Customize";
  std::vector<std::string> out;
  int n = std::atoi(RegText(root, key, "NUM_MENUS").value_or("0").c_str());
  for (int i = 0; i < n; ++i)
    if (auto t = RegText(root, key + "\\Menu_" + std::to_string(i), "MenuText")) out.push_back(*t);
  return out;
}

// What the Tools popup must read for the stored menus.
std::vector<std::string> ExpectedTools(const std::vector<std::string> &user,
                                       const std::vector<std::string> &common) {
  // A separator precedes a group only if the group has entries. With common {"B"} and user {"A"}
  // the lines are "&Customize...", "-", "B (common)", "-", "A"; with both empty only the first
  // remains.
  std::vector<std::string> lines = {"&Customize..."};
  if (!common.empty()) lines.push_back("-");
  for (const auto &c : common) lines.push_back(c + " (common)");
  if (!user.empty()) lines.push_back("-");
  for (const auto &u : user) lines.push_back(u);
  return lines;
}

// Runs the steps against the live application and collects their lines and failures in m_steps. A
// step opens with Begin, then records through Seen and Check; a check whose failure makes the rest
// of its step pointless returns from that step, and the following steps still run.
class Tour {
 public:
  Tour(CDemoApp &app, CDemoFrame &frame, const std::string &dir)
      : m_app(app), m_frame(frame), m_dir(dir) {
    // The directory must exist before the first step, since the pictures, the registry script and
    // the report are written into it.
    fs::create_directories(dir);
  }

  // The order matters because steps build on each other. MainFrame opens the sheet that Tracker
  // activates again; ToolsCommand needs the project directory stored at start, which
  // ProjectManager later replaces; Customize and MenuFromAnotherProgram both change the stored
  // user menu, and each compares against what it finds at that moment.
  int Run() {
    auto t0 = std::chrono::steady_clock::now();
    Splash();
    MainFrame();
    ToolsCommand();
    Customize();
    About();
    Tracker();
    ProjectManager();
    MenuFromAnotherProgram();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return Finish(secs);
  }

 private:
  struct Step {
    std::string name;
    std::vector<std::string> lines;
    int failed = 0;
  };

  CDemoApp &m_app;
  CDemoFrame &m_frame;
  std::string m_dir;
  std::vector<Step> m_steps;
  CDemoChild *m_schematic = nullptr;
  CDemoChild *m_netlist = nullptr;

  void Begin(const std::string &name) {
    m_steps.push_back(Step{name, {}, 0});
    // Boxes recorded by an earlier step are dropped, so NoMessageBoxes at the end of a step
    // reports those of that step alone.
    at::ClearMessageBoxes();
  }
  // Valid only after Begin has added a step; on an empty list back() has nothing to return.
  Step &Cur() { return m_steps.back(); }
  void Seen(const std::string &what) { Cur().lines.push_back("seen:  " + what); }
  // Records the outcome and hands ok back, so a caller can write "if (!Check(...)) return;" where
  // the rest depends on it.
  bool Check(bool ok, const std::string &what) {
    Cur().lines.push_back(std::string(ok ? "ok:    " : "FAIL:  ") + what);
    if (!ok) ++Cur().failed;
    return ok;
  }
  void Picture(CWnd *w, const std::string &file) {
    // A null window is a failed check, not a crash, so a step may pass on the result of a lookup
    // that found nothing.
    bool ok = w && at::CapturePng(w, m_dir + "/" + file);
    Check(ok, "picture " + file + " saved");
  }
  // The main frame as a person sees it, menu bar included: its top-level widget, found by
  // its title.
  void FramePicture(const std::string &file) {
    CString title;
    m_frame.GetWindowText(title);
    // The frame's own title is compared with each visible top-level widget's; the last match wins.
    // With no match the picture is taken of the frame window itself, so the step still yields a
    // file.
    QWidget *top = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == QString::fromUtf8(title.GetString())) top = w;
    if (top)
      Picture(top, file);
    else
      Picture(&m_frame, file);
  }
  void Picture(QWidget *w, const std::string &file) {
    bool ok = w && w->grab().save(QString::fromStdString(m_dir + "/" + file));
    Check(ok, "picture " + file + " saved");
  }
  // Under a scale factor the dialog's picture grows with it and still holds the controls at
  // its edges whole (the ones given: the rightmost and lowest among them).
  void WholeAtAnyScale(CDialog *dlg, std::initializer_list<int> ids) {
    // Must be called while the dialog is open, that is, inside a modal callback, because it
    // measures the live window.
    at::Image shot = at::Capture(dlg);
    CRect client;
    dlg->GetClientRect(&client);
    double scale = qApp->devicePixelRatio();
    Seen("dialog " + std::to_string(client.Width()) + "x" + std::to_string(client.Height()) +
         " at scale " + std::to_string(scale).substr(0, 4) + ", picture " +
         std::to_string(shot.width) + "x" + std::to_string(shot.height));
    // Allows 1.5 pixels for rounding. At scale 1.5 a client area of 401 by 300 should give 601.5
    // by 450, and a picture 601 or 602 wide passes.
    auto near = [](double a, double b) { return a >= b - 1.5 && a <= b + 1.5; };
    Check(near(shot.width, client.Width() * scale) && near(shot.height, client.Height() * scale),
          "the picture is the dialog's size times the scale");
    std::vector<std::string> cut;
    for (int id : ids) {
      at::ControlState c = at::State(dlg->GetDlgItem(id));
      // Control rectangles are in unscaled units and the picture in device pixels, hence the
      // multiplication. At scale 1.5 a right edge of 398 becomes 597 and fits a picture 600 wide,
      // while 402 becomes 603 and is reported as cut.
      if (c.rect.left < 0 || c.rect.top < 0 || c.rect.right * scale > shot.width + 0.5 ||
          c.rect.bottom * scale > shot.height + 0.5)
        cut.push_back(c.text.empty() ? std::to_string(id) : c.text);
    }
    Check(cut.empty(), "every control lies whole inside the picture" +
                           (cut.empty() ? std::string() : ": " + Join(cut)));
  }

  // Message boxes are part of what a step shows; none is expected unless the step says so.
  void NoMessageBoxes() {
    std::vector<std::string> texts;
    for (const auto &b : at::MessageBoxes()) texts.push_back(OneLine(b.text));
    Check(texts.empty(), "no message box" + (texts.empty() ? std::string() : ": " + Join(texts)));
  }

  // Opens the Tools popup anew on every call, so the lines reflect the menu at that moment and not
  // an earlier reading.
  std::vector<std::string> ToolsLines() { return MenuTexts(at::OpenMenu(&m_frame, kToolsPopup)); }

  // Whether text put on the clipboard comes back: a Wayland compositor without a seat (the
  // headless one) keeps none, and the copy checks are then only noted.
  bool ClipboardWorks() {
    // The probe replaces whatever the clipboard holds, so this has to run before the copy under
    // test, never between the copy and its check.
    const char probe[] = "tour clipboard probe";
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    // CF_TEXT needs the terminator, which sizeof includes. Once SetClipboardData has taken the
    // block, the clipboard owns it, so it is not freed here.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, sizeof probe);
    if (mem) {
      std::memcpy(GlobalLock(mem), probe, sizeof probe);
      GlobalUnlock(mem);
      SetClipboardData(CF_TEXT, mem);
    }
    CloseClipboard();
    const bool works = at::ClipboardText() == probe;
    if (!works)
      Seen(std::string("no clipboard on the ") + tolvenDisplayPlatform() +
           " display: copies not checked");
    return works;
  }

  // 1. The splash the tool puts up at start-up, and closes by itself.
  void Splash() {
    Begin("splash screen");
    // QPointer becomes null when the widget is destroyed. The wait below can therefore test it
    // whether the splash is merely hidden or already deleted.
    QPointer<QWidget> splash;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible() && (w->windowFlags() & Qt::FramelessWindowHint)) splash = w;
    if (!Check(splash != nullptr, "a borderless window is up at start-up")) return;
    QSize size = splash->size();
    Seen("splash " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
    Check(size == QSize(360, 180), "the splash is the size of its picture, 360x180");
    if (QScreen *screen = splash->screen()) {
      // The offset is the horizontal and vertical distance added together; up to 4 is accepted
      // because centring odd sizes rounds.
      QPoint d = splash->frameGeometry().center() - screen->geometry().center();
      Check(d.manhattanLength() <= 4, "the splash is centred on the screen");
    }
    Picture(splash.data(), "01-splash.png");
    // The clock starts after the picture is taken, so the reported time is what was left of the
    // display time, not the whole of it. The wait ends after DEMO_SPLASH_TIME + 4000, or 6500 ms,
    // and a splash still visible then fails the check.
    auto t0 = std::chrono::steady_clock::now();
    bool closed =
        at::WaitFor([&] { return !splash || !splash->isVisible(); }, DEMO_SPLASH_TIME + 4000);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Seen("closed by itself after " + std::to_string(secs).substr(0, 4) + " s more");
    Check(closed, "the splash closes by itself after its display time");
  }

  // 2. Both document types with their own menu bars, each with both Tools menus.
  void MainFrame() {
    Begin("main frame and the Tools entries of both menus");
    // The expectation is read from the registry and not written into the tour, so the demo
    // directory may hold any entries as long as neither menu is empty.
    std::vector<std::string> user = StoredMenu(HKEY_CURRENT_USER),
                             common = StoredMenu(HKEY_LOCAL_MACHINE);
    Seen("stored user menu: " + Join(user) + "; common menu: " + Join(common));
    Check(!user.empty() && !common.empty(), "the demo directory has entries in both menus");
    at::Activate(&m_frame);  // the splash was the active window until it closed
    at::ChooseMenuItem(&m_frame, 0, ID_FILE_NEW_SCHEMATIC);
    // Gives the queued window and menu messages time to be handled before the new child and the
    // frame's menu bar are examined.
    at::ProcessEvents(50);
    m_schematic = m_frame.LastOpened();
    Check(m_schematic && m_schematic->GetKind() == CDemoChild::Schematic &&
              ::IsWindow(m_schematic->m_hWnd),
          "File > New Schematic opens a sheet");
    // Compares handles, not contents: activating a child must put the very menu the application
    // loaded for its kind on the frame.
    Check(::GetMenu(m_frame.m_hWnd) == m_app.m_hSchematicMenu, "the sheet brings its own menu bar");
    std::vector<std::string> tools = ToolsLines();
    Seen("Tools on the schematic bar: " + Join(tools));
    Check(tools == ExpectedTools(user, common),
          "Tools shows the anchor, the common entries marked (common), then the user entries");

    at::ChooseMenuItem(&m_frame, 0, ID_FILE_NEW_NETLIST);
    at::ProcessEvents(50);
    m_netlist = m_frame.LastOpened();
    Check(m_netlist && m_netlist->GetKind() == CDemoChild::Netlist && ::IsWindow(m_netlist->m_hWnd),
          "File > New Netlist opens a netlist");
    Check(::GetMenu(m_frame.m_hWnd) == m_app.m_hNetlistMenu, "the netlist brings its own menu bar");
    // Position 1 is the popup that differs between the bars, so its first command id tells the
    // netlist bar from the schematic one.
    std::vector<at::MenuLine> second = at::OpenMenu(&m_frame, 1);
    Seen("second popup of the netlist bar: " + Join(MenuTexts(second)));
    Check(!second.empty() && second[0].id == ID_NETLIST_CHECK,
          "the netlist bar has its own Netlist popup");
    tools = ToolsLines();
    Seen("Tools on the netlist bar: " + Join(tools));
    Check(tools == ExpectedTools(user, common), "the netlist bar gets the same Tools entries");
    // Tiling brings both documents into view for the picture.
    m_frame.MDITile();
    at::ProcessEvents(50);
    FramePicture("02-main-frame.png");
    NoMessageBoxes();
  }

  // 3. The first user entry started where the active project lives.
  void ToolsCommand() {
    Begin("a Tools command started in the active project directory");
    LPCSTR dir = m_app.m_pOffice->GetActiveProjectDir();
    if (!Check(dir != nullptr, "an active project directory is stored")) return;
    // Copies the directory into a string of its own, then converts it, because the registry keeps
    // the platform's form while the file checks need the host's.
    std::string projectDir = dir, host = HostPath(projectDir), mark = host + "/" + kMarkFile;
    std::error_code ec;
    // A mark left by an earlier run would make the check pass without the program having run. The
    // error_code form keeps a failing removal from throwing.
    fs::remove(mark, ec);
    Seen("ActiveProjectDir " + projectDir + " (" + host + "); the tool runs in " + Cwd());
    auto entry = RegText(
        HKEY_CURRENT_USER,
        std::string("Software\\Zentrava\\") + DEMO_MENU_KEY + "\\Customize\\Menu_0", "MenuCommand");
    Seen("entry 9000 runs " + entry.value_or("(nothing)"));
    Check(at::ChooseMenuItem(&m_frame, kToolsPopup, kFirstToolsCommand),
          "Tools entry 9000 can be chosen");
    // The program runs in a process of its own and may finish after the menu command returns, so
    // the file is awaited for up to 5 seconds.
    bool ran = at::WaitFor([&] { return fs::exists(mark); }, 5000);
    Check(ran, std::string("the program wrote ") + kMarkFile + " in the project directory");
    // The mark must not be in the tool's working directory, unless that directory is the project
    // directory itself, where the file is rightly found.
    Check(!fs::exists(fs::path(HostPath(Cwd())) / kMarkFile) || HostPath(Cwd()) == host,
          "it did not run in the tool's own directory");
    FramePicture("03-tools-command.png");
    NoMessageBoxes();
  }

  // 4. Customize: an entry added and moved up, written back and shown in the menu.
  void Customize() {
    Begin("Customize Tools Menu: an entry added and moved");
    std::vector<std::string> before = StoredMenu(HKEY_CURRENT_USER);
    std::vector<std::string> inDialog, afterAdd, afterMove;
    std::string preview;
    bool ran = false;
    // The callback is registered before the menu command, because choosing the command runs the
    // modal dialog and comes back once it is closed. What the checks need is copied into the
    // locals above while the controls still exist, and the comparing is done afterwards.
    at::OnNextModal([&](CDialog *dlg) {
      ran = true;
      CWnd *list = dlg->GetDlgItem(kToolsList);
      inDialog = at::State(list).items;
      at::TypeText(dlg->GetDlgItem(kToolsText), "Netlist Report");
      at::TypeText(dlg->GetDlgItem(kToolsCommand), "wc");
      at::TypeText(dlg->GetDlgItem(kToolsArguments), "-l adder.sch");
      at::TypeText(dlg->GetDlgItem(kToolsInitialDir), "$PROJDIR");
      // The tip is read after all the fields are filled and before Add, so it describes the
      // command just typed.
      char tip[1024] = "";
      tolvenGetToolTip(dlg->GetDlgItem(kToolsCommand)->m_hWnd, tip, sizeof tip);
      preview = tip;
      at::Click(dlg, kToolsAdd);
      afterAdd = at::State(list).items;
      // Add is expected to append, so the new entry is the last line: with three lines, index 2 is
      // selected and Move Up should take it to 1.
      at::SelectLine(list, static_cast<int>(afterAdd.size()) - 1);
      at::Click(dlg, kToolsMoveUp);
      afterMove = at::State(list).items;
      WholeAtAnyScale(dlg, {kToolsList, kToolsText, kToolsInitialDir, kToolsUserMenu,
                            kToolsCommonMenu, IDOK, kToolsAdd, kToolsBrowse, ID_HELP});
      Picture(dlg, "04-customize.png");
      at::Click(dlg, IDOK);
    });
    Check(at::ChooseMenuItem(&m_frame, kToolsPopup, ID_TOOLS_CUSTOMIZE),
          "Tools > Customize can be chosen");
    if (!Check(ran, "Tools > Customize opens the dialog")) return;
    Seen("dialog lists " + Join(inDialog) + "; after Add " + Join(afterAdd) + "; after Move Up " +
         Join(afterMove));
    Seen("the fields' tip while typing: " + OneLine(preview));
    // Calling rfind with position 0 tests for a prefix. The command is searched for without its
    // directory, so a tip naming the program by its full path matches too, while any $PROJDIR left
    // in it fails.
    Check(preview.rfind("Runs: ", 0) == 0 && preview.find("wc -l adder.sch") != std::string::npos &&
              preview.find("\nIn: ") != std::string::npos &&
              preview.find("$PROJDIR") == std::string::npos,
          "the fields' tip shows the command as it will run, the program found and $PROJDIR "
          "replaced");
    Check(inDialog == before, "the dialog opens on the stored user menu");
    std::vector<std::string> expected = before;
    // Builds the order the dialog should produce: stored {A, B} becomes {A, Netlist Report, B}.
    expected.insert(expected.end() - (expected.empty() ? 0 : 1), "Netlist Report");
    Check(afterMove == expected, "the new entry stands one line above the last stored one");
    std::vector<std::string> stored = StoredMenu(HKEY_CURRENT_USER);
    Seen("stored after OK: " + Join(stored));
    Check(stored == expected, "OK wrote the user menu in the new order");
    // The new entry is the last but one, so its index is the size less 2: three entries put it in
    // Menu_1. The arguments and directory must be stored as typed, with $PROJDIR unreplaced, since
    // the frame expands it when the entry is started.
    std::string key = std::string("Software\\Zentrava\\") + DEMO_MENU_KEY + "\\Customize\\Menu_" +
                      std::to_string(expected.size() - 2);
    Check(RegText(HKEY_CURRENT_USER, key, "MenuCommand").value_or("") == "wc" &&
              RegText(HKEY_CURRENT_USER, key, "MenuArguments").value_or("") == "-l adder.sch" &&
              RegText(HKEY_CURRENT_USER, key, "MenuInitialDir").value_or("") == "$PROJDIR",
          key + " holds the command, arguments and directory typed");
    std::vector<std::string> tools = ToolsLines();
    Seen("Tools now: " + Join(tools));
    Check(tools == ExpectedTools(stored, StoredMenu(HKEY_LOCAL_MACHINE)),
          "the Tools popup follows at once");
    NoMessageBoxes();
  }

  // 5. Help > About with the tool's own picture and texts; Technical Support; App Info.
  void About() {
    Begin("About box, Technical Support and App Info");
    std::string toolText, libText, report;
    // Asked before the About box opens, because the probe would otherwise overwrite the support
    // report copied there.
    const bool clipboard = ClipboardWorks();
    bool appInfoShown = false, techRan = false, infoRan = false;
    std::vector<std::string> adirLines, dirFiles, products;
    std::string dirCaption;
    CRect picture;
    // The callbacks nest as the dialogs do: while the About box is open, the handler for a child
    // dialog is registered just before the click that opens it. Registering both at once, or after
    // the click, would tie a handler to the wrong dialog or leave a dialog waiting.
    at::OnNextModal([&](CDialog *about) {
      toolText = at::State(about->GetDlgItem(kAboutToolText)).text;
      libText = at::State(about->GetDlgItem(kAboutLibraryText)).text;
      at::ControlState info = at::State(about->GetDlgItem(kAboutAppInfo));
      appInfoShown = info.visible && info.enabled;
      picture = at::State(about->GetDlgItem(kAboutPicture)).rect;
      Picture(about, "05-about.png");
      at::PressKey(about, 'C', at::kControl);
      report = at::ClipboardText();
      at::OnNextModal([&](CDialog *tech) {
        techRan = true;
        CWnd *adir = tech->GetDlgItem(kTechAdirList);
        adirLines = at::State(adir).items;
        // Selecting the first line makes the dialog list that directory, so the files and caption
        // are read after it.
        if (!adirLines.empty()) at::SelectLine(adir, 0);
        dirFiles = at::State(tech->GetDlgItem(kTechDirList)).items;
        dirCaption = at::State(tech->GetDlgItem(kTechDirGroup)).text;
        Picture(tech, "06-tech-support.png");
        at::Click(tech, IDOK);
      });
      at::Click(about, kAboutTechSupport);
      at::OnNextModal([&](CDialog *dlg) {
        infoRan = true;
        products = at::State(dlg->GetDlgItem(IDC_APPINFO_PRODUCTS)).items;
        Picture(dlg, "07-app-info.png");
        at::Click(dlg, IDOK);
      });
      at::Click(about, kAboutAppInfo);
      at::Click(about, IDOK);
    });
    Check(at::ChooseMenuItem(&m_frame, kHelpPopup, ID_HELP_ABOUT), "Help > About can be chosen");
    Seen("tool text: " + OneLine(toolText));
    Seen("library text: " + OneLine(libText));
    Check(toolText.rfind("Ambrel Demo\nVersion 1.2 tour build\n", 0) == 0 &&
              toolText.find("Ambrel is a trademark of Zentrava") != std::string::npos,
          "the tool's block comes from its own version resource");
    Check(libText.rfind("Ambrel Office\nVersion 7.3", 0) == 0,
          "the library's block names the suite library");
    Check(appInfoShown, "the App Info button is shown for the tool's own dialog");
    Check(picture.Width() == 96 && picture.Height() == 96,
          "the picture button shows the tool's 96x96 bitmap");
    Check(techRan, "Tech Support opens the Technical Support dialog");
    Seen("ADIR lines: " + Join(adirLines) + "; first one lists " + Join(dirFiles, ", "));
    std::vector<std::string> adirExpected;
    std::stringstream adir(std::getenv("ADIR") ? std::getenv("ADIR") : "");
    for (std::string part; std::getline(adir, part, ';');) {
      size_t a = part.find_first_not_of(" \t"), b = part.find_last_not_of(" \t");
      if (a != std::string::npos) adirExpected.push_back(part.substr(a, b - a + 1));
    }
    Check(!adirLines.empty() && adirLines == adirExpected,
          "the ADIR list shows the search path entry by entry");
    Check(!adirLines.empty() && dirCaption == adirLines[0],
          "the directory group is captioned with the chosen entry");
    bool catalogue = false;
    // The file name is compared without regard to case, and |= keeps an earlier match through the
    // rest of the list.
    for (const auto &f : dirFiles) catalogue |= strcasecmp(f.c_str(), "znlib.zmb") == 0;
    Check(catalogue, "the first ADIR folder holds the znlib catalogue");
    Check(infoRan, "App Info runs the tool's information dialog");
    Check(
        products.size() == 25 && products[0] == m_app.m_pOffice->GetProductName(OfficeProductsT(0)),
        "it lists the suite's 25 products");
    Seen("Ctrl+C in the About box copied: " + OneLine(report).substr(0, 160) + " ...");
    if (clipboard)
      Check(report.rfind("Support report\n", 0) == 0 &&
                report.find("\nLibrary: Ambrel Office") != std::string::npos &&
                report.find("\nMessage catalogue: ") != std::string::npos &&
                report.find("\nDisplay: ") != std::string::npos,
            "Ctrl+C copies a support report: versions, catalogue, display");
    // A callback still pending means its dialog never opened; left in place, it would be run by
    // the next dialog of a later step.
    Check(at::PendingModalActions() == 0, "every dialog of the step was seen");
    NoMessageBoxes();
  }

  // 6. A design check reported through the tracker route; a visit highlighted in the editor.
  void Tracker() {
    Begin("errors in the message tracker, a visit highlighted in the editor");
    // The netlist was opened last and is active, and the Design popup exists on the schematic bar
    // only, so the sheet has to come to the front before ID_DESIGN_CHECK can be chosen at position
    // 1.
    if (m_schematic) m_frame.MDIActivate(m_schematic);
    at::ProcessEvents(20);
    Check(::GetMenu(m_frame.m_hWnd) == m_app.m_hSchematicMenu,
          "the sheet is active again, with its menu bar");
    std::string log = std::getenv("TOLVEN_PENMOOR_LOG") ? std::getenv("TOLVEN_PENMOOR_LOG") : "";
    // The old log is removed so that the calls found later were made in this step. Without the
    // variable, the log checks further down are left out.
    if (!log.empty()) {
      std::error_code ec;
      fs::remove(log, ec);
    }
    // The editor runs in a process of its own, started at the first visit with this
    // environment: it saves its window into the tour after each visit.
    const std::string editorPicture = m_dir + "/" + kEditorPicture;
    std::error_code ec;
    // Clears an earlier picture as well, so that the file awaited in EditorPicture comes from this
    // run.
    fs::remove(editorPicture, ec);
    setenv("TOLVEN_PENMOOR_SNAPSHOT", editorPicture.c_str(), 1);
    Check(at::ChooseMenuItem(&m_frame, 1, ID_DESIGN_CHECK), "Design > Check Design can be chosen");
    at::ProcessEvents(50);
    CErrorTracker *tracker = nullptr;
    CObArray *open = tolvenOpenTrackers();
    // The list may hold other objects or trackers whose window is gone, so both are tested; if
    // several qualify, the last is used.
    for (int i = 0; open && i < open->GetSize(); ++i)
      if (auto *t = dynamic_cast<CErrorTracker *>(open->GetAt(i)); t && ::IsWindow(t->m_hWnd))
        tracker = t;
    if (!Check(tracker != nullptr, "the message tracker opened")) return;
    CString caption;
    tracker->GetWindowText(caption);
    Seen(std::string("tracker \"") + caption.GetString() + "\"");
    Check(std::string(caption.GetString()) == DEMO_APP_NAME " Message Tracker",
          "its caption names the tool");
    CWnd *list = tracker->GetDlgItem(kTrackerList);
    std::vector<std::string> lines = at::State(list).items;
    Seen("lines: " + Join(lines));
    // These are the rows of OnDesignCheck as the tracker words them: tool, severity letter and
    // number, then the text. The row {17, ZN_SEV_ERROR, ...} becomes "demo-E-17: ...".
    const std::vector<std::string> expected = {
        "demo-W-31: adder com U5: pin 3 is not connected", "demo-E-17: adder net CLK: not driven",
        "demo-E-18: counter net RST: driven by U1 and U2",
        "demo-S-40: Design check done: 2 sheets, 14 nets, 9 components"};
    Check(lines == expected,
          "the warning, both errors and the status line arrived in the terse style");
    at::SelectLine(list, 1);
    Check(at::State(tracker->GetDlgItem(kTrackerVisit)).enabled,
          "Visit(next) is enabled on a net line");
    at::Click(tracker, kTrackerVisit);
    at::ProcessEvents(50);
    Check(at::State(list).curSel == 2, "the selection moved on to the next line");
    std::string highlighted = EditorHighlight();
    Seen("editor highlights \"" + highlighted + "\"");
    Check(highlighted == "adder net CLK", "the schematic editor highlights net CLK of adder");
    if (!log.empty()) {
      std::string calls = ReadFile(log);
      std::vector<std::string> seen;  // each line opens with the editor's process id
      std::stringstream in(calls);
      for (std::string line; std::getline(in, line);)
        seen.push_back(line.substr(line.find(' ') + 1));
      Seen("editor's call log: " + Join(seen));
      Check(calls.find("EdVisit adder CLK 0 0 -> highlighted adder net CLK") != std::string::npos,
            "the editor received EdVisit(adder, CLK, 0, net)");
    }
    EditorPicture(editorPicture);
    // The lines read like a problems list: each severity its own colour; F4 and Shift+F4 move
    // through them as Visit(next) does; Ctrl+Shift+C copies them all.
    std::vector<COLORREF> colours;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
      colours.push_back(tolvenListBoxGetItemColor(list->m_hWnd, i));
    Check(colours.size() == 4 && colours[1] == colours[2] && colours[0] != colours[1] &&
              colours[3] != colours[1] && colours[0] != colours[3] && colours[1] != CLR_INVALID,
          "warning, errors and status each show in a colour of their own");
    at::PressKey(list, VK_F4, 0);
    at::ProcessEvents(50);
    Check(at::State(list).curSel == 3, "F4 visits the selected line and moves on, as Visit(next)");
    Check(EditorHighlight() == "counter net RST", "the editor now highlights net RST of counter");
    at::PressKey(list, VK_F4, at::kShift);
    at::ProcessEvents(50);
    Check(at::State(list).curSel == 2, "Shift+F4 selects the previous line and visits it");
    if (ClipboardWorks()) {
      at::PressKey(list, 'C', at::kControl | at::kShift);
      // The copied lines are parted by newlines with none after the last, which is what Join
      // gives.
      Check(at::ClipboardText() == Join(expected, "\n"), "Ctrl+Shift+C copies every line");
    }
    Picture(tracker, "08-tracker.png");
    NoMessageBoxes();
  }

  // 8. Another program changes the user's Tools menu while the tool runs (tolven-reg, as an
  // administrator's script or a second tool would): the next opening of the menu shows it.
  void MenuFromAnotherProgram() {
    Begin("a Tools menu changed by another program");
    const std::string key = std::string("Software\\Zentrava\\") + DEMO_MENU_KEY + "\\Customize";
    // The entry is appended behind the present ones: with a count of 3 the script writes NUM_MENUS
    // "4" and the subkey Menu_3. The count goes in as text, the form StoredMenu reads.
    const int count = std::atoi(RegText(HKEY_CURRENT_USER, key, "NUM_MENUS").value_or("0").c_str());
    const std::string reg = m_dir + "/menu-change.reg";
    // The stream is a temporary that closes at the end of this statement, so the script is fully
    // on disk before the import starts.
    std::ofstream(reg) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\" << key << "]\n\"NUM_MENUS\"=\""
                       << count + 1 << "\"\n\n[HKEY_CURRENT_USER\\" << key << "\\Menu_" << count
                       << "]\n"
                       << "\"MenuText\"=\"Word Count\"\n\"MenuCommand\"=\"wc\"\n"
                       << "\"MenuArguments\"=\"-w adder.sch\"\n\"MenuInitialDir\"=\"\"\n";
    const std::string command = "tolven-reg import '" + reg + "' >/dev/null 2>&1";
    Check(std::system(command.c_str()) == 0,
          "tolven-reg, a second program, imported a new user entry");
    std::vector<std::string> tools = ToolsLines();
    Seen("Tools now: " + Join(tools));
    // User entries come last in the popup and the new one has the highest index, so it must be the
    // final line.
    Check(!tools.empty() && tools.back() == "Word Count",
          "the next opening of the Tools menu shows it, without a restart");
    NoMessageBoxes();
  }

  // The picture the editor saved of its window: there, not blank, and showing the highlight.
  void EditorPicture(const std::string &path) {
    // The editor writes the file from its own process, so its arrival is awaited for up to 5
    // seconds.
    bool saved = at::WaitFor([&] { return fs::exists(path); }, 5000);
    if (!Check(saved, std::string("the editor saved its window as ") + kEditorPicture)) return;
    QImage image(QString::fromStdString(path));
    long marked = 0, other = 0;
    // The corner pixel stands for the background, and a picture in which no pixel differs from it
    // counts as blank. An unreadable file gives a null image of size 0 by 0, so the loops do
    // nothing and both checks below fail.
    const QRgb first = image.isNull() ? 0 : image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        QRgb p = image.pixel(x, y);
        // Strong red and green with little blue is taken as yellow: (255, 255, 0) counts, white
        // (255, 255, 255) does not.
        marked += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 80;  // the editor's yellow mark
        other += p != first;
      }
    Seen(std::string("editor picture ") + kEditorPicture + ": " + std::to_string(image.width()) +
         "x" + std::to_string(image.height()) + ", " + std::to_string(marked) +
         " pixels of highlight yellow");
    Check(!image.isNull() && other > 0, std::string(kEditorPicture) + " is a picture, not a blank");
    Check(marked > 0, "the editor's picture shows the highlighted line");
  }

  // The editor's own account of what it highlights, asked by automation.
  std::string EditorHighlight() {
    CLSID clsid;
    IUnknown *unknown = nullptr;
    if (FAILED(CLSIDFromProgID("Penmoor.Application", &clsid)) ||
        FAILED(GetActiveObject(clsid, nullptr, &unknown)))
      return "(no editor running)";
    IDispatch *dispatch = nullptr;
    HRESULT hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch));
    // QueryInterface added a reference of its own, so the first one can go whether or not it
    // succeeded.
    unknown->Release();
    if (FAILED(hr)) return "(no dispatch interface)";
    // The driver takes over the dispatch reference and releases it on leaving the function, also
    // when GetProperty throws.
    COleDispatchDriver editor(dispatch);
    CString text;
    try {
      editor.GetProperty(kEdHighlighted, VT_BSTR, &text);
    } catch (CException *e) {
      // MFC exceptions are thrown as pointers, and the handler that ends one has to delete it.
      e->Delete();
      return "(the editor did not answer)";
    }
    return text.GetString();
  }

  // 7. With the stored directory gone, the project manager chooses the project.
  void ProjectManager() {
    Begin("a project chosen in the project manager");
    const char *choice = std::getenv("TOLVEN_KORVEL_CHOICE");
    if (!Check(choice && *choice,
               "the tour's choice for the project manager is set (TOLVEN_KORVEL_CHOICE)"))
      return;
    // Stores a directory that does not exist, so the command below cannot simply keep the current
    // project and has to turn to the project manager.
    m_app.m_pOffice->DefineActiveProject("archived", "P:\\archived-project");
    Seen(std::string(
             "ActiveProjectDir set to the missing P:\\archived-project; the manager will choose ") +
         choice);
    Check(at::ChooseMenuItem(&m_frame, 0, ID_FILE_SET_ACTIVE_PROJECT),
          "File > Set Active Project can be chosen");
    // Read after the command, since the choice replaces the values stored above; the directory,
    // the working directory and the title are then checked separately.
    LPCSTR dir = m_app.m_pOffice->GetActiveProjectDir();
    LPCSTR project = m_app.m_pOffice->GetActiveProject();
    std::string cwd = Cwd();
    Seen(std::string("ActiveProject ") + (project ? project : "(none)") + ", ActiveProjectDir " +
         (dir ? dir : "(none)") + ", working directory " + cwd);
    // Paths of this form ignore case, so a different spelling of the same directory is accepted.
    Check(dir && strcasecmp(dir, choice) == 0, "the manager stored its choice as ActiveProjectDir");
    Check(strcasecmp(cwd.c_str(), choice) == 0, "the tool changed into the chosen project");
    CString title;
    m_frame.GetWindowText(title);
    Seen(std::string("frame title \"") + title.GetString() + "\"");
    Check(project && std::string(title.GetString()) == std::string(DEMO_APP_NAME " - ") + project,
          "the frame's title names the new project");
    if (const char *log = std::getenv("TOLVEN_KORVEL_LOG")) {
      std::string calls = ReadFile(log);
      Check(calls.find("ProjSetEnvironment\tADIR\t") != std::string::npos,
            "the manager was handed the tool's ADIR");
      std::string escaped;  // the log doubles backslashes
      // Brings the choice into the log's form before searching: a path typed as P:\adder is looked
      // up with two backslashes.
      for (const char *c = choice; *c; ++c)
        escaped += *c == '\\' ? std::string("\\\\") : std::string(1, *c);
      Check(calls.find("ProjSelectActiveProject\t1\t1\t" + escaped) != std::string::npos,
            "the manager answered ProjSelectActiveProject with its choice");
    }
    FramePicture("09-project.png");
    NoMessageBoxes();
  }

  // Writes the same text to report.txt and standard output, and returns the number of failed
  // steps. A step counts once however many of its checks failed.
  int Finish(double secs) {
    std::ostringstream out;
    int failed = 0;
    out << "Ambrel Demo tour, " << m_steps.size() << " steps, " << std::to_string(secs).substr(0, 5)
        << " s\n";
    for (size_t i = 0; i < m_steps.size(); ++i) {
      const Step &s = m_steps[i];
      failed += s.failed ? 1 : 0;
      out << "\n" << i + 1 << ". " << s.name << ": " << (s.failed ? "FAILED" : "passed") << "\n";
      for (const auto &l : s.lines) out << "   " << l << "\n";
    }
    out << "\n"
        << (failed
                ? std::to_string(failed) + " of " + std::to_string(m_steps.size()) + " steps failed"
                : "every step passed")
        << "\n";
    std::ofstream(m_dir + "/report.txt") << out.str();
    std::fputs(out.str().c_str(), stdout);
    std::fflush(stdout);
    return failed;
  }
};

}  // namespace

int RunTour(CDemoApp &app, CDemoFrame &frame, const std::string &dir) {
  // The number of failed steps is reduced to 1 or 0, which InitInstance keeps as the exit code.
  return Tour(app, frame, dir).Run() ? 1 : 0;
}
