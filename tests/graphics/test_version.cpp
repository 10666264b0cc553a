// CVersion and DDX_CBString2.  This program's own version resource lists U.S. English with
// code page 1200 first and German second, while the German string table comes first.
#include <tolven/Version.h>

#include <afx/afxtesting.h>
#include <gtest/gtest.h>
#include <test_env.h>

#include <cstdlib>
#include <filesystem>

namespace at = tolven::afxtest;
namespace fs = std::filesystem;

namespace {

// The text is compared whole, line breaks included, so any change in the wording of the box shows
// up in each test that calls Improper().
const char kImproper[] =
    "Improper use of the CVersion Class.\nCall Initialize(<filename>) first.\n";

// Inherits the constructors of CVersion and opens up its protected members, so the tests can tell
// a failed read from a successful one without calling GetValue, which puts up a message box when
// nothing has been read.
struct Reader : CVersion {
  using CVersion::CVersion;
  const CString &Prefix() const { return m_strStringPrefix; }
  const VS_FIXEDFILEINFO *Fixed() const { return m_pFixedInfo; }
  BOOL Initialized() const { return m_bInitialized; }
  const CString &FileName() const { return m_strFileName; }
};

class Version : public ::testing::Test {
 protected:
  // Recorded boxes outlive a single test, so each one starts from an empty list; otherwise the
  // counts from Improper() would include boxes of the test before.
  void SetUp() override { at::ClearMessageBoxes(); }
  // Counts the complaints recorded since the last ClearMessageBoxes(). A box with another text, or
  // with an icon, fails the test as well as being left out or counted, so callers need only
  // compare the number.
  size_t Improper() {
    size_t n = 0;
    for (const auto &box : at::MessageBoxes()) {
      EXPECT_EQ(box.text, kImproper);
      EXPECT_EQ(box.type & MB_ICONMASK, 0u);
      n += box.text == kImproper;
    }
    return n;
  }
};

TEST_F(Version, ReadsTheRunningProgramsOwnResource) {
  // A null and an empty file name both stand for the running program, so the two rounds must give
  // the same results.
  for (const char *name : {(const char *)nullptr, ""}) {
    Reader reader;
    ASSERT_TRUE(reader.Initialize(name));
    CString exe;
    EXPECT_EQ(reader.FileName(), CVersion::GetFullExeName(exe));
    // The prefix is the first translation entry in hexadecimal: language 0409 is U.S. English, and
    // 04b0 is 4 * 256 + 176 = 1200, the code page. Taking the first string table instead would
    // give the German one.
    EXPECT_EQ(reader.Prefix(), "\\StringFileInfo\\040904b0\\");
    EXPECT_STREQ(reader.GetValue("ProductName"), "Graphics Test");  // not the German table's
    EXPECT_STREQ(reader.GetValue("FileDescription"), "Version reader test program");
    EXPECT_STREQ(reader.GetValue("OnlyGerman"), "");  // no other translation is looked at
    EXPECT_STREQ(reader.GetValue("NoSuchValue"), "");
    ASSERT_NE(reader.Fixed(), nullptr);
    // Each half packs two 16-bit numbers: 0x00070003 is 7.3 and 0x00010004 is 1.4, together file
    // version 7.3.1.4.
    EXPECT_EQ(reader.Fixed()->dwFileVersionMS, 0x00070003u);
    EXPECT_EQ(reader.Fixed()->dwFileVersionLS, 0x00010004u);
  }
  EXPECT_TRUE(at::MessageBoxes().empty());
}

TEST_F(Version, FullExeNameIsTheProgramInPlatformForm) {
  CString name;
  const char *text = CVersion::GetFullExeName(name);
  ASSERT_NE(text, nullptr);
  // The pointers are compared, not the texts: the result points into the caller's CString and is
  // good only as long as that string lives unchanged.
  EXPECT_EQ(text, name.GetString());
  EXPECT_EQ(name.Left(3), "C:\\");
  EXPECT_NE(name.Find("graphics_version"), -1);
}

TEST_F(Version, UninitialisedReaderComplainsAtEveryCall) {
  CVersion reader;
  // The complaint is not given just once: the count goes 1, 2 with the calls, and each call still
  // returns an empty text rather than null.
  for (size_t call = 1; call <= 2; call++) {
    const char *value = reader.GetValue("ProductName");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "");
    EXPECT_EQ(Improper(), call);
  }
}

TEST_F(Version, FileWithoutVersionResourceFailsSilently) {
  const std::string plain = tolven::test::FreshDir("version") + "/plain.txt";
  ASSERT_TRUE(tolven::test::WriteFile(plain, "no resources here\n"));
  // One file exists but holds no resource, the other does not exist. In both cases the constructor
  // stays silent, and the box appears only when a value is asked for.
  for (const std::string &file : {plain, plain + ".missing"}) {
    Reader reader(file.c_str());
    EXPECT_FALSE(reader.Initialized());
    EXPECT_TRUE(at::MessageBoxes().empty());
    EXPECT_STREQ(reader.GetValue("ProductName"), "");
    EXPECT_EQ(Improper(), 1u);
    at::ClearMessageBoxes();
  }
  // A reader that read a file before forgets it when the next one has nothing.
  Reader reader(nullptr);
  ASSERT_TRUE(reader.Initialized());
  // The failed call must also undo the earlier success. If the old data stayed, GetValue would
  // return this program's product name and put up no box.
  EXPECT_FALSE(reader.Initialize(plain.c_str()));
  EXPECT_STREQ(reader.GetValue("ProductName"), "");
  EXPECT_EQ(Improper(), 1u);
}

TEST_F(Version, WithoutTranslationTableReadsTheNeutralUnicodeTable) {
  Reader reader(GRAPHICS_NOTRANS_FILE);
  ASSERT_TRUE(reader.Initialized());
  // Language 0000 with code page 04b0 (1200) is what the reader falls back on when the file lists
  // no translations.
  EXPECT_EQ(reader.Prefix(), "\\StringFileInfo\\000004b0\\");
  EXPECT_STREQ(reader.GetValue("ProductName"), "Neutral");
  EXPECT_TRUE(at::MessageBoxes().empty());
}

// The self-check reads a fixed path on drive D:; with that drive mapped to a tree of ours,
// the reader finds the file only under the name of its own build.
TEST_F(Version, TestDriverReadsItsFixedPath) {
  const std::string root = tolven::test::FreshDir("drive_d");
  // The mapping sits in the process environment, which tests run later in the same process share,
  // hence the unsetenv at the end.
  ASSERT_EQ(setenv("TOLVEN_DRIVES", ("D=" + root).c_str(), 1), 0);
  const fs::path dir = fs::path(root) / "533" / "obj" / "i386_dbg" / "exe";
  fs::create_directories(dir);
#if TOLVEN32
  const char *own = "tolven32.dll", *other = "tolven73.dll";
#else
  const char *own = "tolven73.dll", *other = "tolven32.dll";
#endif
  CString exe;
  // The test program carries a version resource itself, so a copy of it serves as the file to be
  // read. The link in /proc is resolved first to get the real path.
  const fs::path self = fs::canonical("/proc/self/exe");

  // TestDriver returns FALSE in all three rounds, so only the number of boxes tells them apart: 2
  // when both of its readers fail, 1 when the one for the fixed path succeeds.
  EXPECT_FALSE(CVersion::TestDriver());
  EXPECT_EQ(Improper(), 2u);  // neither reader could answer

  // A copy under the other build's name must change nothing, so the count stays at 2.
  fs::copy_file(self, dir / other);
  at::ClearMessageBoxes();
  EXPECT_FALSE(CVersion::TestDriver());
  EXPECT_EQ(Improper(), 2u);

  fs::copy_file(self, dir / own);
  at::ClearMessageBoxes();
  EXPECT_FALSE(CVersion::TestDriver());  // the uninitialised reader still fails
  EXPECT_EQ(Improper(), 1u);
  unsetenv("TOLVEN_DRIVES");
}

constexpr int kFruit = 1000;

class ComboExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Create("IDD_COMBO", nullptr));
    control = ::GetDlgItem(dialog.GetSafeHwnd(), kFruit);
    ASSERT_NE(control, nullptr);
    for (const char *item : {"Apple", "Banana", "Cherry", "blueberry"})
      ::SendMessage(control, CB_ADDSTRING, 0, (LPARAM)item);
  }
  void TearDown() override { dialog.DestroyWindow(); }
  // FALSE moves the value into the control, TRUE moves the control's line into the value. Each
  // call makes a new CDataExchange, while combo stays bound from one call to the next.
  void Exchange(BOOL save, CString &value) {
    CDataExchange dx(&dialog, save);
    DDX_CBString2(&dx, kFruit, value, combo);
  }
  CDialog dialog;
  CComboBox combo;
  HWND control = nullptr;
};

TEST_F(ComboExchange, LoadingBindsTheControlAndSelectsByPrefix) {
  // The value has to be the start of a line, whatever the case of its letters, and the first such
  // line wins: "b" takes Banana (1), not blueberry (3). It does not work the other way round:
  // "Applesauce" is longer than "Apple", so nothing is selected and the value itself is shown.
  struct {
    const char *value;
    int selected;
    const char *text;
  } cases[] = {{"ban", 1, "Banana"},     {"CH", 2, "Cherry"},
               {"b", 1, "Banana"},       {"Blue", 3, "blueberry"},
               {"kiwi", CB_ERR, "kiwi"}, {"Applesauce", CB_ERR, "Applesauce"}};
  for (const auto &c : cases) {
    // The selection is dropped before each exchange, so one left over from the case before cannot
    // pass for a result.
    SCOPED_TRACE(c.value);
    ::SendMessage(control, CB_SETCURSEL, (WPARAM)-1, 0);
    CString value = c.value;
    Exchange(FALSE, value);
    EXPECT_EQ(combo.GetSafeHwnd(), control);
    EXPECT_EQ(combo.GetCurSel(), c.selected);
    CString shown;
    combo.GetWindowText(shown);
    EXPECT_EQ(shown, c.text);
  }
}

TEST_F(ComboExchange, SavingTakesTheSelectedLine) {
  CString value = "a";
  Exchange(FALSE, value);
  ASSERT_TRUE(at::SelectLine(&combo, 2));
  Exchange(TRUE, value);
  EXPECT_EQ(value, "Cherry");
  // CB_ERR is -1, which clears the selection. Saving must then empty the value instead of leaving
  // "Cherry" in it.
  combo.SetCurSel(CB_ERR);
  Exchange(TRUE, value);
  EXPECT_EQ(value, "");
}

TEST_F(ComboExchange, ControlBoundElsewhereCannotBeTaken) {
  CComboBox owner;
  // The window now belongs to owner, and a window can be bound to one object at a time, so binding
  // it to combo has to fail with an exception.
  ASSERT_TRUE(owner.SubclassWindow(control));
  CString value = "a";
  CDataExchange dx(&dialog, FALSE);
  try {
    DDX_CBString2(&dx, kFruit, value, combo);
    ADD_FAILURE() << "the exchange took a control bound to another object";
  } catch (CNotSupportedException *e) {
    e->Delete();
  }
  // Owner lets go of the window before it goes out of scope and before TearDown destroys the
  // dialog.
  owner.UnsubclassWindow();
}

}  // namespace
