// Side by side with plain Qt: each pair does the same work, and the framework's run reports
// its time as a ratio of the plain run ("ratio_to_qt").
#include <afx/afxtesting.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <chrono>
#include <cstdio>
#include <string>

using namespace tolven::afxtest;

namespace {

// Both list benchmarks take their line count from here, so a change keeps the two sides equal.
constexpr int kLines = 100000;
// Seconds left by the plain runs for the framework runs to divide by. Zero means the plain side
// has not run, for instance because a filter left it out, and then no ratio is reported.
double g_plainList = 0, g_plainDialog = 0;

std::vector<std::string> Lines() {
  std::vector<std::string> v;
  v.reserve(kLines);
  for (int i = 0; i < kLines; ++i)
    v.push_back("Error " + std::to_string(i) + ": adder net N" + std::to_string(i * 7) +
                ": not driven");
  return v;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The list's lines with the extent update a message window does for each line.
void BM_ListPlainQt(benchmark::State &state) {
  std::vector<std::string> lines = Lines();
  for (auto _ : state) {
    // The clock starts before the list exists, so its construction counts; the list is destroyed
    // after the time has been read.
    auto t0 = std::chrono::steady_clock::now();
    QListWidget list;
    list.setUniformItemSizes(true);
    QFontMetrics fm(list.font());
    int extent = 0;
    for (const std::string &l : lines) {
      QString s = QString::fromUtf8(l.c_str());
      list.addItem(s);
      int w = fm.horizontalAdvance(s);
      if (extent < w) extent = w;
    }
    // Nothing else reads the extent, so without this the optimizer could drop the work that
    // computes it.
    benchmark::DoNotOptimize(extent);
    // Overwritten in each iteration, so the last one's time remains. BM_ListFramework keeps its
    // last time too, which makes the ratio last against last.
    g_plainList = Seconds(t0);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_ListFramework(benchmark::State &state) {
  std::vector<std::string> lines = Lines();
  TemplateBuilder t(WS_POPUP, 0, 0, 200, 100, "List");
  t.Control("LISTBOX", "", 10, WS_CHILD | WS_VISIBLE | WS_HSCROLL | LBS_NOTIFY, 0, 0, 200, 100);
  double took = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    CDialog dlg;
    dlg.CreateIndirect(t.Bytes().data());
    // The cast relies on id 10 being the LISTBOX put into the template above.
    CListBox *list = static_cast<CListBox *>(dlg.GetDlgItem(10));
    CWindowDC dc(&dlg);
    for (const std::string &l : lines) {
      list->AddString(l.c_str());
      CSize size = dc.GetTextExtent(l.c_str(), (int)l.size());
      // The widest extent so far is kept in the list, not in a local as on the plain side, so
      // asking for it is part of the measured cost.
      if (list->GetHorizontalExtent() < size.cx) list->SetHorizontalExtent(size.cx);
    }
    took = Seconds(t0);
    dlg.DestroyWindow();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
  if (g_plainList > 0) state.counters["ratio_to_qt"] = took / g_plainList;
}

// Built on the first call and kept, so later iterations pay for creating the dialog and not for
// assembling its template.
const std::vector<uint8_t> &Template() {
  static std::vector<uint8_t> bytes = [] {
    TemplateBuilder t(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 263, 217,
                      "Customize Tools Menu");
    t.Control("BUTTON", "&Menu", -1, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 4, 2, 192, 31);
    // WS_GROUP on the first radio button alone puts both in one group, so checking one clears the
    // other.
    t.Control("BUTTON", "&User Menu", 8009, WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON,
              15, 14, 54, 10);
    t.Control("BUTTON", "&Common Menu", 8010, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 84, 14,
              65, 10);
    t.Control("LISTBOX", "", 8008, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 6,
              50, 190, 78);
    // Rows are 20 units apart: the edits start at y 136, 156, 176 and 196, with each label 3 units
    // below its edit's top.
    for (int i = 0; i < 4; ++i) {
      t.Control("EDIT", "", 8000 + i, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 60,
                136 + 20 * i, 135, 13);
      t.Control("STATIC", "&Label:", -1, WS_CHILD | WS_VISIBLE, 4, 139 + 20 * i, 50, 8);
    }
    const char *buttons[] = {"OK",         "Cancel", "&Add",       "&Remove", "Move &Up",
                             "Move &Down", "Cop&y",  "&Browse...", "&Help"};
    // The count must match the names above. BM_DialogPlainQt repeats these coordinates by hand, so
    // a change here has to be made there too.
    for (int i = 0; i < 9; ++i)
      t.Control("BUTTON", buttons[i], 9100 + i, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                203, 2 + 20 * i, 50, 14);
    return t.Bytes();
  }();
  return bytes;
}

// The same widgets at the same pixel places, made directly.
void BM_DialogPlainQt(benchmark::State &state) {
  QFont font("MS Sans Serif");
  font.setPointSize(8);
  QFontMetrics fm(font);
  // Average letter width, rounded to nearest: for 338 pixels over the 52 letters, 338 / 26 + 1 =
  // 14, halved to 7, where the true mean is 6.5.
  int bx = (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) /
           2,
      by = fm.height();
  // Dialog units to pixels: quarters of bx across, eighths of by down, multiplied first so that
  // little is lost to integer division. With bx 6 and by 13, (203, 2, 50, 14) becomes (304, 3, 75,
  // 22).
  auto r = [&](int x, int y, int cx, int cy) {
    return QRect(x * bx / 4, y * by / 8, cx * bx / 4, cy * by / 8);
  };
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    // The widgets below get this one as parent, so its destructor deletes them at the end of the
    // iteration, after the time is taken.
    QWidget dlg;
    dlg.setFont(font);
    dlg.resize(263 * bx / 4, 217 * by / 8);
    (new QGroupBox("&Menu", &dlg))->setGeometry(r(4, 2, 192, 31));
    (new QRadioButton("&User Menu", &dlg))->setGeometry(r(15, 14, 54, 10));
    (new QRadioButton("&Common Menu", &dlg))->setGeometry(r(84, 14, 65, 10));
    (new QListWidget(&dlg))->setGeometry(r(6, 50, 190, 78));
    for (int i = 0; i < 4; ++i) {
      (new QLineEdit(&dlg))->setGeometry(r(60, 136 + 20 * i, 135, 13));
      (new QLabel("Label:", &dlg))->setGeometry(r(4, 139 + 20 * i, 50, 8));
    }
    for (int i = 0; i < 9; ++i)
      (new QPushButton("Button", &dlg))->setGeometry(r(203, 2 + 20 * i, 50, 14));
    total += Seconds(t0);
  }
  // A mean per iteration, since the two dialog benchmarks may run different numbers of iterations.
  g_plainDialog = total / (double)state.iterations();
}

void BM_DialogFramework(benchmark::State &state) {
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    CDialog dlg;
    dlg.CreateIndirect(Template().data());
    total += Seconds(t0);
    // Tearing down and pumping messages come after the time is added, so neither counts towards
    // the total.
    dlg.DestroyWindow();
    AfxPumpMessages();
  }
  if (g_plainDialog > 0)
    state.counters["ratio_to_qt"] = total / (double)state.iterations() / g_plainDialog;
}

// Benchmarks run in the order registered here, and each plain one must come before its framework
// partner to leave it a time to divide by.
BENCHMARK(BM_ListPlainQt)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListFramework)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DialogPlainQt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DialogFramework)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  // A platform chosen by the caller is kept. The variable has to be set before a QApplication is
  // made, because Qt reads it then.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Prepare(&argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
