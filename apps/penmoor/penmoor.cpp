// penmoor: the schematic editor of the suite, reduced to what the other programs use.  It
// serves "Penmoor.Application" by automation, shows a design (scopes holding nets and
// components) and highlights the object a tool visits.
//
// Switches: /RegServer, /UnregServer, /Automation (started by a client), and optionally the
// design file to open.  Settings:
//   TOLVEN_PENMOOR_DESIGN   the design file when none is named (default: penmoor.design
//                           in the suite's data folder, ../share/tolven beside bin/)
//   TOLVEN_PENMOOR_LOG      a file to which every automation call is appended, one line each
//   TOLVEN_PENMOOR_CONTROL  a file of words, one taken out at each visit: "fail" makes the
//                           visit report a failure through automation, "exit" ends the
//                           program without answering
//   TOLVEN_PENMOOR_SNAPSHOT a PNG file to which the window is saved after each visit, with
//                           the highlight drawn
//
// Design files: lines "scope NAME", then "net NAME" and "com NAME" for what the scope holds;
// blank lines and lines starting with '#' are skipped.
#include <ole/oleserver.h>
#include <win32/windows.h>

#include <QApplication>
#include <QBrush>
#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>
#include <QTreeWidget>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace tolven::ole;

namespace {

const CLSID kClsid = {0x3a1f7c52, 0x9e04, 0x4b6d, {0x8c, 0x21, 0x5f, 0x0d, 0x7a, 0x93, 0xe4, 0xb8}};

// Application object
constexpr DISPID kEdVisitor = 1;       // property, read: the visit object
constexpr DISPID kEdVisible = 2;       // property, read and write: the window shown
constexpr DISPID kEdConfigure = 19;    // method (s search path, s configuration) -> i 0
constexpr DISPID kEdHighlighted = 20;  // property, read: "scope kind name" of the highlight
constexpr DISPID kEdPid = 21;          // property, read: the process id
// Visit object
constexpr DISPID kEdVisit = 8;  // method (s scope, s name, i zero, i kind) -> i found

void Log(const std::string &line) {
  const char *path = std::getenv("TOLVEN_PENMOOR_LOG");
  if (path == nullptr || *path == '\0') return;
  if (FILE *f = std::fopen(path, "a")) {
    std::fprintf(f, "%d %s\n", (int)getpid(), line.c_str());
    std::fclose(f);
  }
}

// What the control file asks of this visit: its first word, taken out of the file.
std::string TakeControl() {
  const char *path = std::getenv("TOLVEN_PENMOOR_CONTROL");
  if (path == nullptr || *path == '\0') return {};
  QFile f(QString::fromLocal8Bit(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList words = QString::fromUtf8(f.readAll())
                          .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  f.close();
  if (words.isEmpty()) {
    f.remove();
    return {};
  }
  std::string word = words.takeFirst().toStdString();
  if (words.isEmpty()) {
    f.remove();
  } else if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    f.write(words.join(QLatin1Char(' ')).toUtf8());
  }
  return word;
}

class DesignView {
 public:
  DesignView() {
    m_tree.setColumnCount(1);
    m_tree.header()->hide();
    m_tree.resize(320, 360);
  }

  bool Load(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QTreeWidgetItem *scope = nullptr;
    QTextStream in(&f);
    while (!in.atEnd()) {
      QStringList words = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (words.size() != 2 || words[0].startsWith(QLatin1Char('#'))) continue;
      if (words[0] == QLatin1String("scope")) {
        scope = new QTreeWidgetItem(&m_tree, QStringList(words[1]));
        scope->setExpanded(true);
      } else if (scope && (words[0] == QLatin1String("net") || words[0] == QLatin1String("com"))) {
        new QTreeWidgetItem(scope, QStringList(words[0] + QLatin1Char(' ') + words[1]));
      }
    }
    m_tree.setWindowTitle(QStringLiteral("Penmoor - ") + path);
    return true;
  }

  // Marks the object and makes it the current line; false when the design lacks it.  The
  // line is not selected: the selection colour would hide the mark.
  bool Highlight(const std::string &scope, const std::string &name, int kind) {
    if (m_marked) m_marked->setBackground(0, QBrush());
    m_marked = nullptr;
    m_highlighted.clear();
    const QString wanted =
        QString::fromLatin1(kind == 1 ? "com " : "net ") + QString::fromStdString(name);
    for (int i = 0; i < m_tree.topLevelItemCount(); ++i) {
      QTreeWidgetItem *s = m_tree.topLevelItem(i);
      if (s->text(0).toStdString() != scope) continue;
      for (int j = 0; j < s->childCount(); ++j) {
        QTreeWidgetItem *o = s->child(j);
        if (o->text(0) != wanted) continue;
        o->setBackground(0, QBrush(Qt::yellow));
        m_tree.clearSelection();
        m_tree.setCurrentItem(o, 0, QItemSelectionModel::NoUpdate);
        m_tree.scrollToItem(o);
        m_marked = o;
        m_highlighted = scope + " " + wanted.toStdString();
        return true;
      }
    }
    return false;
  }

  // Saves the window as it now stands, when a snapshot file is set.  The picture is written
  // beside the file and renamed over it, so a reader never finds half a picture.
  void Snapshot() {
    const char *path = std::getenv("TOLVEN_PENMOOR_SNAPSHOT");
    if (path == nullptr || *path == '\0') return;
    const std::string part = std::string(path) + ".part";
    bool saved = m_tree.grab().save(QString::fromLocal8Bit(part.c_str()), "PNG");
    if (!saved || std::rename(part.c_str(), path) != 0) {
      std::remove(part.c_str());
      std::fprintf(stderr, "penmoor: cannot save the snapshot %s\n", path);
    }
  }

  QTreeWidget m_tree;
  QTreeWidgetItem *m_marked = nullptr;
  std::string m_highlighted;
};

// The design named on the command line, else TOLVEN_PENMOOR_DESIGN, else the one among the
// suite's data.  Switches are "-word" or "/word" ("/Automation"); a name with a further "/" is a
// host path, and one in the platform's form ("C:\\...") is taken to its host file.
QString DesignPath(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    if (arg[0] == '-' || (arg[0] == '/' && !std::strchr(arg + 1, '/'))) continue;
    char host[4096];
    const DWORD n = std::isalpha(static_cast<unsigned char>(arg[0])) && arg[1] == ':'
                        ? tolvenPathToHost(arg, host, sizeof host)
                        : 0;
    return QString::fromLocal8Bit(n > 0 && n < sizeof host ? host : arg);
  }
  if (const char *env = std::getenv("TOLVEN_PENMOOR_DESIGN"); env && *env)
    return QString::fromLocal8Bit(env);
  return QCoreApplication::applicationDirPath() +
         QStringLiteral("/" PENMOOR_DATA_DIR "/penmoor.design");
}

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  CAutomationServer server("Penmoor.Application", kClsid, "Penmoor schematic editor");
  CAutomationServer::Mode mode = server.ParseCommandLine(argc, argv);
  switch (mode) {
    case CAutomationServer::DidRegister:
    case CAutomationServer::DidUnregister:
      return 0;
    case CAutomationServer::Failed:
      return 1;
    default:
      break;
  }

  DesignView view;
  const QString design = DesignPath(argc, argv);
  if (!view.Load(design))
    std::fprintf(stderr, "penmoor: cannot read the design %s\n", qPrintable(design));
  Log(mode == CAutomationServer::RunAutomation ? "start automation" : "start interactive");

  CServerObject visitor;
  visitor.DefineMethod(
      kEdVisit,
      [&](const ServerArgs &a) -> ServerValue {
        const std::string &scope = ArgText(a, 0), &name = ArgText(a, 1);
        int32_t zero = ArgInt(a, 2), kind = ArgInt(a, 3);
        std::string call = "EdVisit " + scope + " " + name + " " + std::to_string(zero) + " " +
                           std::to_string(kind);
        std::string control = TakeControl();
        if (control == "exit") {
          Log(call + " -> exit");
          _exit(0);
        }
        if (control == "fail") {
          Log(call + " -> fail");
          throw DispatchError{1, "Penmoor", "The design database is not available", 0};
        }
        bool found = view.Highlight(scope, name, kind);
        Log(call + (found ? " -> highlighted " + view.m_highlighted
                          : std::string(" -> not in the design")));
        view.Snapshot();
        return int32_t(found ? 1 : 0);
      },
      4);

  CServerObject application;
  application.DefineMethod(
      kEdConfigure,
      [&](const ServerArgs &a) -> ServerValue {
        Log("EdConfigure " + ArgText(a, 0) + "|" + ArgText(a, 1));
        return int32_t(0);
      },
      2);
  application.DefineProperty(kEdVisitor, [&]() -> ServerValue {
    Log("EdVisitor");
    return &visitor;
  });
  application.DefineProperty(
      kEdVisible, [&]() -> ServerValue { return view.m_tree.isVisible(); },
      [&](const ServerValue &v) {
        bool visible = ArgBool({v}, 0);
        Log(std::string("EdVisible ") + (visible ? "1" : "0"));
        view.m_tree.setVisible(visible);
      });
  application.DefineProperty(kEdHighlighted, [&]() -> ServerValue { return view.m_highlighted; });
  application.DefineProperty(kEdPid, []() -> ServerValue { return int32_t(getpid()); });

  if (mode != CAutomationServer::RunAutomation) view.m_tree.show();
  if (FAILED(server.Publish(&application))) {
    std::fprintf(stderr, "penmoor: cannot serve Penmoor.Application on the session bus\n");
    return 2;
  }
  return app.exec();
}
