// The About box and the Technical Support dialog, driven as a user would under the offscreen
// platform.  Built three times: a tool with a version resource, one without, and the earlier
// build of the library.
#include "suite_test.h"

#include <afx/afxtesting.h>
#include <test_env.h>
#include <tolven/DIBitmap.h>

#include <filesystem>

using namespace suitetest;
namespace afxtest = tolven::afxtest;

namespace {

#if TOLVEN32
// The module that holds the default picture. It must name the library this build is linked with,
// or GetModuleHandleA finds nothing to load from.
constexpr const char kLibrary[] = "TOLVEN32.DLL";
#else
constexpr const char kLibrary[] = "TOLVEN73.DLL";
#endif

// Control ids as the dialog templates number them. The four directory ids belong to the Technical
// Support dialog, the others to the About box.
enum {
  kTechSupport = 8020,
  kAgreement = 8021,
  kAppInfo = 8022,
  kPicture = 8023,
  kLibraryText = 8024,
  kToolText = 8025,
  kLegalText = 8026,
  kDirGroup = 8015,
  kDirList = 8016,
  kAdirList = 8037,
  kPathList = 8038,
};

// "Mmm dd yyyy", the day padded with a blank.
bool IsBuildDate(const std::string &d) {
  static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The length is checked first because the tests below index up to d[10] without further checks.
  if (d.size() != 11) return false;
  // A match counts only at a multiple of three: "Feb" is found at 3 and passes, while "anF" is
  // found at 1 and is refused.
  size_t month = months.find(d.substr(0, 3));
  // "Mar  5 2026" passes with a blank at d[4], but "Mar 05 2026" fails because a leading zero is
  // not accepted. This checks the shape of the date, not the calendar.
  return month != std::string::npos && month % 3 == 0 && d[3] == ' ' &&
         (d[4] == ' ' || (d[4] >= '1' && d[4] <= '3')) && digit(d[5]) && d[6] == ' ' &&
         digit(d[7]) && digit(d[8]) && digit(d[9]) && digit(d[10]);
}

// Reads the control anew on each call, so a test must call it again after a click to see the
// change.
afxtest::ControlState Item(CDialog *d, int id) { return afxtest::State(d->GetDlgItem(id)); }

// Runs the About box; fn acts on it and must close it.
void WithAbout(CAmbrelOffice &office, CDialog *pAppInfo, const char *product,
               std::function<void(CDialog *)> fn) {
  // DoHelpAbout is modal: the queued action runs while that call is still under way, so ran is
  // settled by the time it returns. If fn does not close the box, the call does not come back.
  bool ran = false;
  afxtest::OnNextModal([&](CDialog *d) {
    ran = true;
    fn(d);
  });
  office.DoHelpAbout(pAppInfo, nullptr, product, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(ran);
  // An action left in the queue would be applied to the next dialog to open, perhaps in another
  // test.
  EXPECT_EQ(0u, afxtest::PendingModalActions());
}

TEST(About, LibraryBlockAndLegalNotice) {
  CAmbrelOffice office;
  WithAbout(office, nullptr, nullptr, [](CDialog *d) {
    std::string text = Item(d, kLibraryText).text;
    // The text is head, then a build date of 11 characters, then tail. The date changes with each
    // build, so only its form is compared.
    const std::string head = "Ambrel Office\nVersion 7.3 ";
    const std::string tail = " Linux\nCopyright (C) 1995-2026 Zentrava\nZentrava";
    // The exact length must hold before the text is cut up, since substr throws when its start
    // lies past the end.
    ASSERT_EQ(head.size() + 11 + tail.size(), text.size()) << text;
    EXPECT_EQ(head, text.substr(0, head.size()));
    EXPECT_EQ(tail, text.substr(head.size() + 11));
    EXPECT_TRUE(IsBuildDate(text.substr(head.size(), 11))) << text;
    std::string legal = Item(d, kLegalText).text;
    EXPECT_EQ(0u, legal.find("This program is licensed")) << legal;
    EXPECT_NE(std::string::npos, legal.find("allows is not permitted.")) << legal;
    // No application dialog was passed, so its button must be both hidden and disabled.
    EXPECT_FALSE(Item(d, kAppInfo).visible);
    EXPECT_FALSE(Item(d, kAppInfo).enabled);
    EXPECT_TRUE(Item(d, kTechSupport).focused);
    EXPECT_TRUE(
        afxtest::CapturePng(d, tolven::test::ArtefactPath(SUITE_ARTEFACT_PREFIX "help_about.png")));
    afxtest::Click(d, IDOK);
  });
}

#if SUITE_TOOL_HAS_VERSION
TEST(About, ToolBlockFromTheVersionResource) {
  CAmbrelOffice office;
  WithAbout(office, nullptr, nullptr, [](CDialog *d) {
    // All caller texts are null here, so each of the five lines has to come from the tool's own
    // resource.
    EXPECT_EQ(
        "Test Tool\nVersion 2.5 nightly\nCopyright (C) 2026 Test\nTest Company\nTestMark is ours",
        Item(d, kToolText).text);
    afxtest::Click(d, IDOK);
  });
}

TEST(About, CallerTextsReplaceAllButTrademarks) {
  CAmbrelOffice office;
  // Queued directly because WithAbout can pass on only the product text.
  afxtest::OnNextModal([](CDialog *d) {
    EXPECT_EQ("Mine\nVersion 9 b7\n(c) me\nMy Co\nTestMark is ours", Item(d, kToolText).text);
    afxtest::Click(d, IDOK);
  });
  // "9" and "b7" join into the line "Version 9 b7". There is no argument for trademarks, so that
  // line still comes from the resource.
  office.DoHelpAbout(nullptr, nullptr, "Mine", "9", "b7", "(c) me", "My Co");
  EXPECT_EQ(0u, afxtest::PendingModalActions());
}
#else
TEST(About, ToolWithoutVersionResourceShowsPlaceholders) {
  CAmbrelOffice office;
  WithAbout(office, nullptr, nullptr, [](CDialog *d) {
    // Four lines, not five: without a resource there is no trademark line, and no placeholder
    // stands in for it.
    EXPECT_EQ("Product Title\nVersion ProdVersion, date (buildlevel)\nDateRange\nCompanyName",
              Item(d, kToolText).text);
    afxtest::Click(d, IDOK);
  });
  // A caller's product replaces the first line alone; the other placeholders stay as they were.
  WithAbout(office, nullptr, "Mine", [](CDialog *d) {
    EXPECT_EQ("Mine\nVersion ProdVersion, date (buildlevel)\nDateRange\nCompanyName",
              Item(d, kToolText).text);
    afxtest::Click(d, IDOK);
  });
}
#endif

#if !TOLVEN32
TEST(About, FlatCallShowsTheBoxWithoutAppInfo) {
  // The flat functions take no object, so the call below must stand between this one and
  // CAmbrelOffice_delete.
  CAmbrelOffice_new();
  bool ran = false;
  afxtest::OnNextModal([&](CDialog *d) {
    ran = true;
    EXPECT_FALSE(Item(d, kAppInfo).visible);
    // Only the product is looked for, because the remaining lines depend on whether this build of
    // the tool has a version resource.
    EXPECT_NE(std::string::npos, Item(d, kToolText).text.find("Flat"));
    afxtest::Click(d, IDOK);
  });
  CAmbrelOffice_DoHelpAbout(nullptr, "Flat", nullptr, nullptr, nullptr, nullptr);
  CAmbrelOffice_delete();
  EXPECT_TRUE(ran);
}
#endif

TEST(About, DefaultPictureAtItsNaturalSize) {
  CDIBitmap picture;
  // The expected size is read from the bitmap itself, so new artwork does not break the test.
  // Loading is asserted, or the comparison would run against an empty picture.
  ASSERT_TRUE(picture.LoadBitmap("AMOFFICE", GetModuleHandleA(kLibrary)));
  CAmbrelOffice office;
  WithAbout(office, nullptr, nullptr, [&](CDialog *d) {
    RECT r = Item(d, kPicture).rect;
    EXPECT_EQ((LONG)picture.GetWidth(), r.right - r.left);
    EXPECT_EQ((LONG)picture.GetHeight(), r.bottom - r.top);
    afxtest::Click(d, IDOK);
  });
}

// A bitmap name the tool does not have leaves the button as the template made it.
TEST(About, MissingToolPictureKeepsTheTemplateSize) {
  CAmbrelOffice office;
  afxtest::OnNextModal([](CDialog *d) {
    // 76 by 68 dialog units is the picture's row in the layout table further down; change both
    // together. MapDialogRect turns it into pixels for this dialog's font.
    CRect expected(0, 0, 76, 68);
    d->MapDialogRect(&expected);
    RECT r = Item(d, kPicture).rect;
    EXPECT_EQ(expected.Width(), r.right - r.left);
    EXPECT_EQ(expected.Height(), r.bottom - r.top);
    afxtest::Click(d, IDOK);
  });
  office.DoHelpAbout(nullptr, "NO_SUCH_PICTURE", nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(0u, afxtest::PendingModalActions());
}

// Each control of a dialog where its template table puts it, in template order.
struct Placed {
  // An id of -1 marks a control that code does not look up, such as a frame; it may occur more
  // than once.
  int id, x, y, cx, cy;  // dialog units
};

// cx and cy are the client size of the dialog in dialog units. Rows are matched to controls by
// position, not by id, so the order of the table is checked too.
void ExpectLayout(CDialog *d, int cx, int cy, const std::vector<Placed> &table) {
  // MapDialogRect turns each of the four numbers into pixels on its own: place and size.
  auto pixels = [d](int x, int y, int w, int h) {
    CRect r(x, y, w, h);
    d->MapDialogRect(&r);
    // Mapping place and size apart can differ by a pixel from mapping their sum. If one unit were
    // 1.5 pixels, rounded to 2, then x = 1 and w = 1 would end at 4, whereas the sum of 2 units
    // would end at 3.
    return std::vector<LONG>{r.left, r.top, r.left + r.right, r.top + r.bottom};
  };
  CRect client;
  d->GetClientRect(&client);
  EXPECT_EQ((std::vector<LONG>{0, 0, client.right, client.bottom}), pixels(0, 0, cx, cy));
  std::vector<afxtest::ControlState> controls = afxtest::Controls(d);
  // Asserted, not just expected, because the loop indexes table by the number of controls.
  ASSERT_EQ(table.size(), controls.size());
  for (size_t i = 0; i < controls.size(); ++i) {
    const Placed &p = table[i];
    const RECT &r = controls[i].rect;
    EXPECT_EQ(p.id, controls[i].id) << i;
    EXPECT_EQ(pixels(p.x, p.y, p.cx, p.cy), (std::vector<LONG>{r.left, r.top, r.right, r.bottom}))
        << "control " << p.id << ", line " << i;
  }
}

TEST(About, EveryControlStandsWhereTheTemplateTablePutsIt) {
  CAmbrelOffice office;
  // The application button has a row although no such dialog is passed and the button is hidden,
  // so Controls has to report hidden controls as well.
  afxtest::OnNextModal([](CDialog *d) {
    // The picture keeps its template size: the tool has no bitmap of that name.
    ExpectLayout(d, 255, 178,
                 {{IDOK, 202, 112, 50, 14},
                  {kTechSupport, 202, 128, 50, 14},
                  {kAppInfo, 202, 144, 50, 14},
                  {kAgreement, 202, 160, 50, 14},
                  {kLegalText, 12, 116, 176, 51},
                  {kToolText, 87, 48, 166, 56},
                  {kLibraryText, 92, 8, 156, 34},
                  {kPicture, 4, 4, 76, 68},
                  {-1, 88, 4, 164, 40},
                  {8028, 4, 108, 248, 1},
                  {-1, 4, 112, 192, 62}});
    afxtest::Click(d, IDOK);
  });
  office.DoHelpAbout(nullptr, "NO_SUCH_PICTURE", nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(0u, afxtest::PendingModalActions());
}

TEST(About, AppInfoButtonRunsTheToolsDialog) {
  afxtest::TemplateBuilder tpl(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 120, 60,
                               "About Test Tool");
  tpl.Control("BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 35, 35, 50, 14);
  CDialog appInfo;
  // This only prepares the dialog. It is the About box that runs it, when its button is clicked.
  ASSERT_TRUE(appInfo.InitModalIndirect(tpl.Bytes().data()));
  bool appInfoRan = false;
  CAmbrelOffice office;
  // Actions are used up in the order they were queued: this one takes the About box, the next one
  // the dialog opened from inside it. Swapping them would hand each dialog the wrong action.
  afxtest::OnNextModal([&](CDialog *d) {
    EXPECT_TRUE(Item(d, kAppInfo).visible);
    EXPECT_TRUE(Item(d, kAppInfo).enabled);
    // The click returns only after the inner dialog has closed, so appInfoRan can be checked on
    // the next line.
    afxtest::Click(d, kAppInfo);
    EXPECT_TRUE(appInfoRan);
    afxtest::ProcessEvents(20);  // the box becomes active again once the other has gone
    EXPECT_TRUE(Item(d, IDOK).focused);
    afxtest::Click(d, IDOK);
  });
  afxtest::OnNextModal([&](CDialog *d) {
    // Comparing addresses proves that the caller's own dialog was run and not some other one.
    appInfoRan = d == &appInfo;
    afxtest::Click(d, IDOK);
  });
  office.DoHelpAbout(&appInfo, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(0u, afxtest::PendingModalActions());
}

TEST(About, AgreementOpensTheHelpFileAtItsContents) {
  // Requests made by earlier tests would otherwise spoil the count of exactly one below.
  afxtest::ClearHelpRequests();
  CAmbrelOffice office;
  WithAbout(office, nullptr, nullptr, [](CDialog *d) {
    afxtest::Click(d, kAgreement);
    EXPECT_TRUE(Item(d, kAgreement).focused);
    afxtest::Click(d, IDOK);
  });
  // Asserted so that element 0 exists before a reference to it is taken.
  ASSERT_EQ(1u, afxtest::HelpRequests().size());
  const afxtest::HelpRequest &req = afxtest::HelpRequests()[0];
  EXPECT_EQ("amolic.hlp", req.file);
  EXPECT_EQ((UINT)HELP_CONTENTS, req.command);
  EXPECT_EQ(0u, req.data);
  EXPECT_TRUE(req.shown);
  EXPECT_NE(std::string::npos, afxtest::HelpViewerText().find("User Agreement"));
}

// ---- the Technical Support dialog, opened from the About box ----

class TechSupport : public ::testing::Test {
 protected:
  // Saves both variables, because the tests overwrite them for the whole process. The value is
  // copied into a string, since a later setenv may invalidate the pointer from getenv. An unset
  // variable is kept as nullopt, which differs from a set but empty one.
  void SetUp() override {
    for (const char *v : {"ADIR", "PATH"}) {
      const char *old = std::getenv(v);
      m_saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
  }
  void TearDown() override {
    for (auto &[name, value] : m_saved) {
      // A variable that was unset before is removed again, not set to an empty string.
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  // Opens Technical Support from the About box and runs fn on it; checks where the focus
  // goes in the About box afterwards.
  void WithTechSupport(std::function<void(CDialog *)> fn) {
    CAmbrelOffice office;
    bool ran = false;
    // Queued first because the About box opens first. The click on its button blocks until the
    // second action has closed the Technical Support dialog.
    afxtest::OnNextModal([&](CDialog *about) {
      afxtest::Click(about, kTechSupport);
      // Lets the About box become active again before its focus is read. The focus is expected on
      // the Agreement button, not on the button that was clicked.
      afxtest::ProcessEvents(20);
      EXPECT_TRUE(Item(about, kAgreement).focused);
      afxtest::Click(about, IDOK);
    });
    afxtest::OnNextModal([&](CDialog *tech) {
      ran = true;
      fn(tech);
      // The helper closes the dialog itself, so fn must leave it open. An ASSERT that fails in fn
      // returns from fn alone, and this click still ends the dialog.
      afxtest::Click(tech, IDOK);
    });
    office.DoHelpAbout(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(ran);
    EXPECT_EQ(0u, afxtest::PendingModalActions());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(TechSupport, PathsSplitIntoTrimmedLines) {
  struct Case {
    const char *value;  // null: unset
    std::vector<std::string> adirLines, pathLines;
  };
  // Parts are split at semicolons, stripped of blanks and tabs, and dropped when empty: "a;;b;"
  // gives a and b, and " ;" gives nothing. PATH is also split at colons, yet "c:\tools" stays
  // whole because its colon follows a drive letter.
  const Case cases[] = {
      {"a;;b;", {"a", "b"}, {"a", "b"}},
      {" ;", {}, {}},
      {"  second ;\tfirst\t; third", {"second", "first", "third"}, {"second", "first", "third"}},
      {"", {}, {}},
      {nullptr, {}, {}},
      // PATH in the host's form lists one directory a line; an ADIR part is one directory.
      {"/usr/bin::/bin ;c:\\tools",
       {"/usr/bin::/bin", "c:\\tools"},
       {"/usr/bin", "/bin", "c:\\tools"}},
      {" /opt/a: /opt/b", {"/opt/a: /opt/b"}, {"/opt/a", "/opt/b"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value)
      setenv("ADIR", c.value, 1);
    else
      unsetenv("ADIR");
    // PATH is set to an empty string where ADIR is unset, so the null case tests a missing ADIR
    // beside an empty PATH.
    setenv("PATH", c.value ? c.value : "", 1);
    WithTechSupport([&](CDialog *d) {
      EXPECT_EQ(c.adirLines, Item(d, kAdirList).items);
      EXPECT_EQ(c.pathLines, Item(d, kPathList).items);
      // Nothing is selected when the dialog opens, so the directory title and the file list must
      // both be blank.
      EXPECT_EQ("", Item(d, kDirGroup).text);
      EXPECT_TRUE(Item(d, kDirList).items.empty());
    });
  }
}

TEST_F(TechSupport, EveryControlStandsWhereTheTemplateTablePutsIt) {
  // ADIR and PATH keep whatever the environment holds, since only the places of the controls are
  // compared and not their contents.
  WithTechSupport([](CDialog *d) {
    ExpectLayout(d, 383, 222,
                 {{IDOK, 168, 204, 50, 14},
                  {8027, 0, 4, 188, 196},
                  {8035, 4, 95, 172, 8},
                  {kAdirList, 8, 106, 176, 40},
                  {8036, 4, 148, 172, 8},
                  {kPathList, 8, 159, 176, 39},
                  {kDirGroup, 196, 0, 184, 200},
                  {kDirList, 200, 16, 176, 180}});
  });
}

TEST_F(TechSupport, SelectionShowsTheFilesOfOneDirectory) {
  namespace fs = std::filesystem;
  std::string lib = tolven::test::FreshDir("lib"), bin = tolven::test::FreshDir("bin");
  // The mixed case is deliberate test data: the list is expected as alpha, Mid, zeta, while plain
  // byte order would put Mid first.
  for (const char *f : {"zeta.lib", "alpha.lib", "Mid.zmb"})
    tolven::test::WriteFile(lib + "/" + f, "x");
  // The subdirectory must not turn up among the files expected below.
  fs::create_directory(lib + "/subdir");
  tolven::test::WriteFile(bin + "/tool", "x");
  // This directory is never created. It must still get its line in the ADIR list, but show no
  // files.
  const std::string missing = lib + "/missing";
  setenv("ADIR", (lib + ";" + missing).c_str(), 1);
  setenv("PATH", bin.c_str(), 1);
  WithTechSupport([&](CDialog *d) {
    ASSERT_TRUE(afxtest::SelectLine(d->GetDlgItem(kPathList), 0));
    EXPECT_EQ(bin, Item(d, kDirGroup).text);
    EXPECT_EQ((std::vector<std::string>{"tool"}), Item(d, kDirList).items);

    // Choosing a line in one list has to clear the other, so that the title and the files belong
    // to a single selection. A curSel of -1 means no line is selected.
    ASSERT_TRUE(afxtest::SelectLine(d->GetDlgItem(kAdirList), 0));
    EXPECT_EQ(-1, Item(d, kPathList).curSel);
    EXPECT_EQ(lib, Item(d, kDirGroup).text);
    EXPECT_EQ((std::vector<std::string>{"alpha.lib", "Mid.zmb", "zeta.lib"}),
              Item(d, kDirList).items);

    // Going from a directory with three files to the missing one shows that the old names are
    // removed and do not linger.
    ASSERT_TRUE(afxtest::SelectLine(d->GetDlgItem(kAdirList), 1));
    EXPECT_EQ(missing, Item(d, kDirGroup).text);
    EXPECT_TRUE(Item(d, kDirList).items.empty());

    // The same clearing is checked in the other direction, from ADIR back to PATH.
    ASSERT_TRUE(afxtest::SelectLine(d->GetDlgItem(kPathList), 0));
    EXPECT_EQ(-1, Item(d, kAdirList).curSel);
    EXPECT_TRUE(afxtest::CapturePng(
        d, tolven::test::ArtefactPath(SUITE_ARTEFACT_PREFIX "tech_support.png")));
  });
}

}  // namespace
