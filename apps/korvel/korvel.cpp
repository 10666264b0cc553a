// korvel, the suite's project manager.
//
//   korvel /RegServer | /UnregServer     registers "Zentrava.Document" for automation
//   korvel /Automation                   serves the document object until the last client goes
//   korvel /Wizard /Command <line>       lets the user choose a project, then starts <line>
//   korvel                               serves the document object until it is closed
//
// The document object answers ProjEditLibraries (3, no arguments), ProjSelectActiveProject
// (16, one boolean) and ProjSetEnvironment (17, name and value), each with a boolean.  A
// chosen project is written to the suite key as "ActiveProject" (the directory's name) and
// "ActiveProjectDir" (the directory), and added to the recent projects.
//
// Settings: TOLVEN_KORVEL_CHOICE names the choice without asking anyone (a directory, or
// "-" to refuse); without it and without a display the choice is refused.  TOLVEN_KORVEL_LOG
// names a file that gets one line for each call received.
#include <ole/oleserver.h>
#include <win32/windows.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace tolven::ole;

namespace {

constexpr const char kProgId[] = "Zentrava.Document";
// {5A3E1C20-7D41-4B8E-9F21-6C0A4E2B9D17}
constexpr CLSID kClsid = {
    0x5A3E1C20, 0x7D41, 0x4B8E, {0x9F, 0x21, 0x6C, 0x0A, 0x4E, 0x2B, 0x9D, 0x17}};

constexpr DISPID kEditLibraries = 3;
constexpr DISPID kSelectActiveProject = 16;
constexpr DISPID kSetEnvironment = 17;

constexpr const char kOfficeKey[] = "Software\\Zentrava\\Ambrel_Office";
constexpr const char kRecentKey[] = "Software\\Zentrava\\Korvel\\Recent Projects";
constexpr int kMaxRecent = 8;

// ---- the call log ----

// Tabs, line ends and backslashes are escaped so that every call stays one line.
std::string Escape(const std::string &s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void Log(std::initializer_list<std::string> fields) {
  const char *path = std::getenv("TOLVEN_KORVEL_LOG");
  if (!path || !*path) return;
  FILE *f = std::fopen(path, "a");
  if (!f) return;
  std::string line;
  for (const std::string &field : fields) {
    if (!line.empty()) line += '\t';
    line += Escape(field);
  }
  std::fprintf(f, "%s\n", line.c_str());
  std::fclose(f);
}

// ---- the registry ----

bool WriteText(HKEY hKey, const char *name, const std::string &text) {
  return RegSetValueExA(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                        (DWORD)text.size()) == ERROR_SUCCESS;
}

std::vector<std::string> ReadRecent() {
  std::vector<std::string> recent;
  HKEY hKey;
  if (RegOpenKeyA(HKEY_CURRENT_USER, kRecentKey, &hKey) != ERROR_SUCCESS) return recent;
  for (int i = 0; i < kMaxRecent; ++i) {
    char name[16], data[1024];
    std::snprintf(name, sizeof name, "Project%d", i);
    DWORD size = sizeof data - 1;
    if (RegQueryValueExA(hKey, name, nullptr, nullptr, reinterpret_cast<BYTE *>(data), &size) !=
        ERROR_SUCCESS)
      continue;
    data[size] = '\0';
    if (*data) recent.emplace_back(data);
  }
  RegCloseKey(hKey);
  return recent;
}

void RememberRecent(const std::string &dir) {
  std::vector<std::string> recent = ReadRecent();
  std::erase(recent, dir);
  recent.insert(recent.begin(), dir);
  if (recent.size() > kMaxRecent) recent.resize(kMaxRecent);
  HKEY hKey;
  if (RegCreateKeyA(HKEY_CURRENT_USER, kRecentKey, &hKey) != ERROR_SUCCESS) return;
  for (size_t i = 0; i < recent.size(); ++i) {
    WriteText(hKey, ("Project" + std::to_string(i)).c_str(), recent[i]);
  }
  RegCloseKey(hKey);
}

// The project's name is the last part of its directory.
std::string ProjectName(const std::string &dir) {
  std::string d = dir;
  while (d.size() > 1 && (d.back() == '/' || d.back() == '\\')) d.pop_back();
  size_t cut = d.find_last_of("/\\");
  return cut == std::string::npos ? d : d.substr(cut + 1);
}

bool MakeActive(const std::string &dir) {
  HKEY hKey;
  if (RegCreateKeyA(HKEY_CURRENT_USER, kOfficeKey, &hKey) != ERROR_SUCCESS) return false;
  bool ok = WriteText(hKey, "ActiveProject", ProjectName(dir)) &&
            WriteText(hKey, "ActiveProjectDir", dir);
  RegCloseKey(hKey);
  if (ok) RememberRecent(dir);
  return ok;
}

bool IsDirectory(const std::string &dir) {
  DWORD a = GetFileAttributesA(dir.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// ---- choosing a project ----

// The recent projects and a directory chooser; the chosen directory, or nothing.
std::optional<std::string> AskUser() {
  QDialog dlg;
  dlg.setWindowTitle("Select Active Project");
  auto *layout = new QVBoxLayout(&dlg);
  layout->addWidget(new QLabel("Recent projects:"));
  auto *list = new QListWidget;
  for (const std::string &d : ReadRecent()) list->addItem(QString::fromStdString(d));
  layout->addWidget(list);
  auto *row = new QHBoxLayout;
  auto *browse = new QPushButton("&Browse...");
  row->addWidget(browse);
  row->addStretch();
  layout->addLayout(row);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
  std::string chosen;
  QObject::connect(browse, &QPushButton::clicked, &dlg, [&] {
    // The chooser answers with a host path; the suite key holds the platform's form.
    const std::string d =
        QFileDialog::getExistingDirectory(&dlg, "Project Directory").toStdString();
    char dir[MAX_PATH];
    const DWORD n = d.empty() ? 0 : tolvenPathFromHost(d.c_str(), dir, sizeof dir);
    if (n > 0 && n < sizeof dir) {
      chosen = dir;
      dlg.accept();
    }
  });
  if (list->count() > 0) list->setCurrentRow(0);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  if (chosen.empty() && list->currentItem()) chosen = list->currentItem()->text().toStdString();
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

// The project the user chooses, made active; nothing when refused or not a directory.
std::optional<std::string> ChooseProject() {
  std::optional<std::string> choice;
  if (const char *given = std::getenv("TOLVEN_KORVEL_CHOICE")) {
    if (std::string(given) != "-") choice = given;
  } else if (QGuiApplication::platformName() != QLatin1String("offscreen") &&
             QGuiApplication::platformName() != QLatin1String("minimal")) {
    choice = AskUser();
  }
  if (!choice || choice->empty() || !IsDirectory(*choice) || !MakeActive(*choice))
    return std::nullopt;
  return choice;
}

// ---- the document object ----

class Document {
 public:
  Document() {
    m_object.DefineMethod(
        kEditLibraries,
        [this](const ServerArgs &) -> ServerValue {
          Log({"ProjEditLibraries"});
          ShowLibraries();
          return true;
        },
        0);
    m_object.DefineMethod(
        kSelectActiveProject,
        [](const ServerArgs &a) -> ServerValue {
          bool select = ArgBool(a, 0);
          bool result = true;
          std::string dir;
          if (select) {
            std::optional<std::string> chosen = ChooseProject();
            result = chosen.has_value();
            if (chosen) dir = *chosen;
          }
          Log({"ProjSelectActiveProject", select ? "1" : "0", result ? "1" : "0", dir});
          return result;
        },
        1);
    m_object.DefineMethod(
        kSetEnvironment,
        [this](const ServerArgs &a) -> ServerValue {
          const std::string &name = ArgText(a, 0);
          const std::string &value = ArgText(a, 1);
          Log({"ProjSetEnvironment", name, value});
          Keep(name, value);
          return true;
        },
        2);
  }

  CServerObject *Object() { return &m_object; }

  // The libraries the tool sees: the files along its ADIR search path.
  void ShowLibraries() {
    if (!m_libraries) {
      m_libraries = std::make_unique<QListWidget>();
      m_libraries->setWindowTitle("Libraries");
      m_libraries->resize(420, 300);
    }
    m_libraries->clear();
    std::string adir = Variable("ADIR");
    size_t start = 0;
    while (start <= adir.size()) {
      size_t end = adir.find(';', start);
      if (end == std::string::npos) end = adir.size();
      std::string dir = adir.substr(start, end - start);
      if (!dir.empty()) {
        m_libraries->addItem(QString::fromStdString(dir));
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((dir + "\\*.*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
          do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
              m_libraries->addItem(QString("    ") + fd.cFileName);
          } while (FindNextFileA(h, &fd));
          FindClose(h);
        }
      }
      start = end + 1;
    }
    m_libraries->show();
    m_libraries->raise();
  }

 private:
  // The tool's environment as handed over: a later value of a name replaces the earlier one.
  void Keep(const std::string &name, const std::string &value) {
    for (auto &entry : m_environment)
      if (strcasecmp(entry.first.c_str(), name.c_str()) == 0) {
        entry.second = value;
        return;
      }
    m_environment.emplace_back(name, value);
  }

  std::string Variable(const char *name) const {
    for (const auto &entry : m_environment)
      if (strcasecmp(entry.first.c_str(), name) == 0) return entry.second;
    const char *own = std::getenv(name);
    return own ? own : "";
  }

  CServerObject m_object;
  std::vector<std::pair<std::string, std::string>> m_environment;
  std::unique_ptr<QListWidget> m_libraries;
};

// ---- the wizard ----

// The text after "/Command " in the command line as it was given, so that the tool's own
// quoting reaches the program unchanged.
std::string CommandAfterSwitch() {
  std::string line = GetCommandLineA();
  for (size_t i = 0; i + 9 <= line.size(); ++i)
    if (strncasecmp(line.c_str() + i, "/Command ", 9) == 0 && (i == 0 || line[i - 1] == ' '))
      return line.substr(i + 9);
  return {};
}

int RunWizard() {
  std::string command = CommandAfterSwitch();
  std::optional<std::string> dir = ChooseProject();
  Log({"Wizard", command, dir ? *dir : ""});
  if (!dir) return 1;
  if (command.empty()) return 0;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir->c_str(), &si,
                      &pi)) {
    std::fprintf(stderr, "korvel: cannot start %s\n", command.c_str());
    return 2;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}

// The project manager's own window: the active project, and buttons to choose another one
// and to look at the libraries.
std::unique_ptr<QWidget> MainWindow(Document &document) {
  auto window = std::make_unique<QWidget>();
  window->setWindowTitle("Korvel Project Manager");
  auto *layout = new QVBoxLayout(window.get());
  auto *active = new QLabel;
  auto showActive = [active] {
    HKEY hKey;
    std::string dir = "(none)";
    if (RegOpenKeyA(HKEY_CURRENT_USER, kOfficeKey, &hKey) == ERROR_SUCCESS) {
      char data[1024];
      DWORD size = sizeof data - 1;
      if (RegQueryValueExA(hKey, "ActiveProjectDir", nullptr, nullptr,
                           reinterpret_cast<BYTE *>(data), &size) == ERROR_SUCCESS) {
        data[size] = '\0';
        dir = data;
      }
      RegCloseKey(hKey);
    }
    active->setText(QString::fromStdString("Active project: " + dir));
  };
  showActive();
  layout->addWidget(active);
  auto *row = new QHBoxLayout;
  auto *select = new QPushButton("&Select Project...");
  auto *libraries = new QPushButton("&Libraries...");
  row->addWidget(select);
  row->addWidget(libraries);
  layout->addLayout(row);
  QObject::connect(select, &QPushButton::clicked, window.get(), [showActive] {
    ChooseProject();
    showActive();
  });
  QObject::connect(libraries, &QPushButton::clicked, window.get(),
                   [&document] { document.ShowLibraries(); });
  return window;
}

bool HasSwitch(int argc, char **argv, const char *name) {
  for (int i = 1; i < argc; ++i)
    if ((argv[i][0] == '/' || argv[i][0] == '-') && strcasecmp(argv[i] + 1, name) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  // Registration and automation must work on a machine without a display; the choice is then
  // refused unless TOLVEN_KORVEL_CHOICE gives it.  The programs the wizard starts do not
  // inherit the stand-in platform.
  const bool headless =
      !std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
  if (headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  if (headless) unsetenv("QT_QPA_PLATFORM");
  app.setQuitOnLastWindowClosed(false);
  if (HasSwitch(argc, argv, "Wizard")) return RunWizard();

  CAutomationServer server(kProgId, kClsid, "Korvel project manager document");
  CAutomationServer::Mode mode = server.ParseCommandLine(argc, argv);
  if (mode == CAutomationServer::DidRegister || mode == CAutomationServer::DidUnregister) return 0;
  if (mode == CAutomationServer::Failed) return 1;

  Document document;
  if (FAILED(server.Publish(document.Object()))) {
    std::fprintf(stderr, "korvel: cannot take the bus name of %s\n", kProgId);
    return 2;
  }
  // Started by the user: a window to choose the project in, and closing it ends the program.
  std::unique_ptr<QWidget> window;
  if (mode == CAutomationServer::RunInteractive) {
    window = MainWindow(document);
    window->show();
    app.setQuitOnLastWindowClosed(true);
  }
  return app.exec();
}
