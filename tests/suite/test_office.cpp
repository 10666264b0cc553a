// The suite object and its settings store: the suite key, the active project's values and
// their data lengths, Initialize on a machine that refuses the keys, SetActiveProject without
// the project manager, the product names and the flat interface.
#include "suite_test.h"

#include <afx/afxtesting.h>
#include <test_env.h>
#include <win32/hives.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using namespace suitetest;
namespace afxtest = tolven::afxtest;

namespace {

using OfficeStore = SuiteTest;

// The text is there before Initialize has run, and it is the path below the hive, without an HKEY_
// prefix.
TEST_F(OfficeStore, KeyTextIsTheSuiteKey) {
  CAmbrelOffice office;
  EXPECT_STREQ("Software\\Zentrava\\Ambrel_Office", office.GetOfficeKeyStr());
}

// Opening the suite key is proof for both keys: a registry key cannot exist without its parent,
// and RegOpenKeyA opens but never creates. The empty message box list shows that neither creation
// was reported as failed.
TEST_F(OfficeStore, InitializeCreatesBothKeys) {
  CAmbrelOffice office;
  EXPECT_TRUE(office.Initialize(nullptr));
  HKEY hKey;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, kOfficeKey, &hKey));
  RegCloseKey(hKey);
  EXPECT_TRUE(afxtest::MessageBoxes().empty());
}

// Null has two causes here. In the first call the suite key does not exist yet; in the second
// Initialize has created it, but no value has been stored.
TEST_F(OfficeStore, UserWithoutProjectReadsNull) {
  CAmbrelOffice office;
  EXPECT_EQ(nullptr, office.GetActiveProject());
  office.Initialize(nullptr);
  EXPECT_EQ(nullptr, office.GetActiveProject());
}

// Texts stored with and without their terminating zero read back alike; 256 bytes fit the
// reader's area and 257 count as missing.
TEST_F(OfficeStore, DataLengthsOfStoredTexts) {
  struct Case {
    std::string stored;
    bool readable;
    std::string text;
  };
  // The limit counts stored bytes, not characters. 255 'f' and a zero make 256 bytes and are read;
  // 256 'g' and a zero make 257 and are refused, although 256 'd' without a zero pass. For that
  // last text the reader has to supply a terminator beyond the 256 stored bytes. The length given
  // with "project\0" keeps the zero, which the plain std::string constructor would drop.
  const Case cases[] = {
      {"project", true, "project"},
      {std::string("project\0", 8), true, "project"},
      {std::string(256, 'd'), true, std::string(256, 'd')},
      {std::string(255, 'f') + '\0', true, std::string(255, 'f')},
      {std::string(257, 'e'), false, ""},
      {std::string(256, 'g') + '\0', false, ""},
  };
  // One object reads all the rows, so a value changed behind its back must show in the next call.
  // The refused rows come after readable ones and must give null, not the text left from an
  // earlier read.
  CAmbrelOffice office;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored.size());
    ASSERT_EQ(ERROR_SUCCESS, PutRaw("ActiveProject", c.stored));
    LPCSTR got = office.GetActiveProject();
    if (c.readable) {
      ASSERT_NE(nullptr, got);
      EXPECT_EQ(c.text, got);
    } else {
      EXPECT_EQ(nullptr, got);
    }
  }
}

#if !TOLVEN32
// Both pointers are held before either text is compared. With one shared area the second read
// would overwrite the first text, and the directory would read "seven77". One value is stored with
// its zero and one without, so both forms pass through the readers.
TEST_F(OfficeStore, DirectoryReaderHasItsOwnArea) {
  CAmbrelOffice office;
  ASSERT_EQ(ERROR_SUCCESS, PutRaw("ActiveProjectDir", std::string("C:\\work\0", 8)));
  ASSERT_EQ(ERROR_SUCCESS, PutRaw("ActiveProject", "seven77"));
  LPCSTR dir = office.GetActiveProjectDir();
  LPCSTR project = office.GetActiveProject();
  ASSERT_NE(nullptr, dir);
  ASSERT_NE(nullptr, project);
  EXPECT_NE(dir, project);
  EXPECT_STREQ("C:\\work", dir);
  EXPECT_STREQ("seven77", project);
}
#endif

TEST_F(OfficeStore, DefineWritesTextsWithoutTerminator) {
  CAmbrelOffice office;
  EXPECT_TRUE(office.DefineActiveProject("a", "b"));
  // The raw bytes are compared as std::string, which counts a stored zero: "a" with its terminator
  // would have size 2 and differ. The getters could not show this, since they read both forms
  // alike.
  std::string project, dir;
  ASSERT_TRUE(GetRaw("ActiveProject", project));
  ASSERT_TRUE(GetRaw("ActiveProjectDir", dir));
  EXPECT_EQ(std::string("a"), project);
  EXPECT_EQ(std::string("b"), dir);
  EXPECT_STREQ("a", office.GetActiveProject());
#if !TOLVEN32
  EXPECT_STREQ("b", office.GetActiveProjectDir());
#endif
}

// A definition is all or nothing. In the second refused pair the project "p" would fit by itself,
// so both lengths have to be checked before the first value is written; otherwise "p" would
// replace "old" although the call answers FALSE.
TEST_F(OfficeStore, ATextTooLongToReadBackDefinesNothing) {
  CAmbrelOffice office;
  ASSERT_TRUE(office.DefineActiveProject("old", "olddir"));
  const std::string longest(256, 'p'), tooLong(257, 'p');
  const std::pair<std::string, std::string> refused[] = {{tooLong, "d"}, {"p", tooLong}};
  for (auto &[project, dir] : refused) {
    EXPECT_FALSE(office.DefineActiveProject(project.c_str(), dir.c_str()))
        << project.size() << " " << dir.size();
    EXPECT_STREQ("old", office.GetActiveProject());
  }
  // The directory is read raw because this test also runs in the build where the directory getter
  // is not exercised. A partial write of the first refused pair would have left "d" here.
  std::string dir;
  ASSERT_TRUE(GetRaw("ActiveProjectDir", dir));
  EXPECT_EQ("olddir", dir);
  // 256 characters are the longest text accepted. This agrees with the reader's limit only because
  // texts are written without a terminator; one more byte would make them unreadable.
  EXPECT_TRUE(office.DefineActiveProject(longest.c_str(), longest.c_str()));
  EXPECT_EQ(longest, office.GetActiveProject());
}

// ---- a machine whose user hive cannot be written ----

class ReadOnlyHive : public SuiteTest {
 protected:
  // The hives are closed before the mode changes because file permissions are checked when a file
  // is opened: a hive still open for writing would not notice 0444. An ASSERT in this helper
  // leaves only the helper, not the test that called it.
  void MakeReadOnly() {
    m_hive = tolvenRegHivePath(HKEY_CURRENT_USER);
    ASSERT_FALSE(m_hive.empty());
    tolvenRegCloseHives();
    ASSERT_EQ(0, chmod(m_hive.c_str(), 0444));
  }
  // This runs after a failed assertion too. An empty m_hive means that MakeReadOnly never got as
  // far as the file. The hive is made writable again before the base class does its own teardown.
  void TearDown() override {
    if (!m_hive.empty()) {
      tolvenRegCloseHives();
      chmod(m_hive.c_str(), 0644);
    }
    afxtest::ClearMessageBoxes();
    SuiteTest::TearDown();
  }
  std::string m_hive;
};

// Creating a key asks for write access, which a read-only hive refuses even for a key it
// holds: the first key fails, and the suite key is not tried.
TEST_F(ReadOnlyHive, InitializeShowsTheKeyAndStillSucceeds) {
  MakeReadOnly();
  // The test counts exactly one box, so anything shown earlier has to be dropped first.
  afxtest::ClearMessageBoxes();
  CAmbrelOffice office;
  EXPECT_TRUE(office.Initialize(nullptr));
  ASSERT_EQ(1u, afxtest::MessageBoxes().size());
  const afxtest::MessageBoxCall &box = afxtest::MessageBoxes()[0];
  EXPECT_EQ("Unable to create registry key HKEY_CURRENT_USER Software\\Zentrava", box.text);
  EXPECT_EQ((UINT)(MB_SYSTEMMODAL | MB_ICONSTOP | MB_OK), box.type);
  // After the failed Initialize the object can still be called: writing answers FALSE and reading
  // answers null.
  EXPECT_FALSE(office.DefineActiveProject("p", "d"));
  EXPECT_EQ(nullptr, office.GetActiveProject());
}

// ---- SetActiveProject without the project manager ----

using ActiveProject = SuiteTest;

// A usable stored directory is enough by itself. The null link at the end shows that no project
// manager connection was left behind.
TEST_F(ActiveProject, ChangesIntoTheStoredDirectory) {
  std::string dir = tolven::test::FreshDir("project");
  CAmbrelOffice office;
  office.Initialize(nullptr);
  ASSERT_TRUE(office.DefineActiveProject("project", dir.c_str()));
  EXPECT_TRUE(office.SetActiveProject());
  EXPECT_EQ(dir, Cwd());
  EXPECT_EQ(nullptr, office.GetKorvelApp());
}

// Initialize is left out on purpose: without the suite key there is no project to enforce, so the
// call succeeds and leaves the current directory alone. A key that exists but holds no directory
// is a different case.
TEST_F(ActiveProject, WithoutSuiteKeyAnswersTrueAndStays) {
  CAmbrelOffice office;
  std::string before = Cwd();
  EXPECT_TRUE(office.SetActiveProject());
  EXPECT_EQ(before, Cwd());
}

#if TOLVEN32
TEST_F(ActiveProject, EarlierBuildFailsWithoutDirectory) {
  CAmbrelOffice office;
  office.Initialize(nullptr);
  // Two ways to fail: first the suite key exists but has no directory stored, then a directory is
  // stored that does not exist. Neither may move the process.
  EXPECT_FALSE(office.SetActiveProject());
  ASSERT_TRUE(office.DefineActiveProject("gone", "/nonexistent/suite/dir"));
  std::string before = Cwd();
  EXPECT_FALSE(office.SetActiveProject());
  EXPECT_EQ(before, Cwd());
}
#else
// Windows 95 starts the project manager's wizard with this program's command line and leaves
// the rest to it; the stand-in korvel on PATH records what it was given.
TEST_F(ActiveProject, Windows95StartsTheWizard) {
  std::string record = tolven::test::TestDir() + "/standin.txt";
  std::remove(record.c_str());
  std::string path = std::string(SUITE_STANDIN_DIR) + ":" + std::getenv("PATH");
  setenv("PATH", path.c_str(), 1);
  setenv("TOLVEN_STANDIN_RECORD", record.c_str(), 1);
  setenv("TOLVEN_PLATFORM", "win95", 1);

  CAmbrelOffice office;
  office.Initialize(nullptr);
  ASSERT_TRUE(office.DefineActiveProject("gone", "/nonexistent/suite/dir"));
  std::string before = Cwd();
  // FALSE although the wizard was started: this process has no active project of its own yet, and
  // its directory stays as it was.
  EXPECT_FALSE(office.SetActiveProject());
  EXPECT_EQ(before, Cwd());
  unsetenv("TOLVEN_PLATFORM");

  std::string text;
  // The call does not wait for the started program, so its record is polled until the closing
  // "end" line, at most 500 times 10 ms, about five seconds plus the reading.
  for (int i = 0; i < 500 && text.find("end\n") == std::string::npos; ++i) {
    std::ifstream in(record);
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Only the start of the record is compared. The arguments after /Command come from this test
  // program's own command line and differ from run to run, so they are checked only as part of the
  // command text.
  std::string expected = std::string("command korvel /Wizard /Command ") + GetCommandLineA() +
                         "\nargv1 /Wizard\nargv2 /Command\n";
  EXPECT_EQ(0u, text.find(expected)) << text;
}
#endif

// ---- products ----

TEST(OfficeProducts, TableRows) {
  CAmbrelOffice office;
#if TOLVEN32
  ASSERT_EQ(24, office.GetNumProducts());
  EXPECT_STREQ(office.GetProductName((OfficeProductsT)7),
               office.GetProductName((OfficeProductsT)23));
#else
  ASSERT_EQ(25, office.GetNumProducts());
#endif
  EXPECT_STREQ("Ambrel Office", office.GetProductName(OFFICE_SUITE));
  for (int i = 0; i < office.GetNumProducts(); ++i)
    EXPECT_GT(strlen(office.GetProductName((OfficeProductsT)i)), 0u) << i;
  // The count itself is the first index outside the table. Outside indexes give an empty text, not
  // null, so callers can use the result unchecked.
  EXPECT_STREQ("", office.GetProductName((OfficeProductsT)office.GetNumProducts()));
  EXPECT_STREQ("", office.GetProductName((OfficeProductsT)-1));
}

TEST(OfficeClass, RuntimeClassAndDynamicCreation) {
  CRuntimeClass *cls = RUNTIME_CLASS(CAmbrelOffice);
  EXPECT_STREQ("CAmbrelOffice", cls->m_lpszClassName);
  EXPECT_TRUE(cls->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget)));
  EXPECT_EQ(cls, CRuntimeClass::FromName("CAmbrelOffice"));
#if TOLVEN32
  // The two builds differ in how a class offers creation: this one has a construct function and no
  // create function. CreateObject below has to work with either.
  EXPECT_EQ(nullptr, cls->m_pfnCreateObject);
  EXPECT_NE(nullptr, cls->m_pfnConstruct);
#else
  EXPECT_NE(nullptr, cls->m_pfnCreateObject);
#endif
  CObject *made = cls->CreateObject();
  ASSERT_NE(nullptr, made);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CAmbrelOffice)));
  EXPECT_EQ(nullptr, static_cast<CAmbrelOffice *>(made)->m_pKorvelApp);
  // Deleting through CObject reaches the derived destructor because CObject's destructor is
  // virtual.
  delete made;
}

// The library entered itself into the search chain when it was loaded.
TEST(OfficeLibrary, EntryRegisteredTheExtensionModule) {
#if TOLVEN32
  HMODULE self = GetModuleHandleA("TOLVEN32.DLL");
#else
  HMODULE self = GetModuleHandleA("TOLVEN73.DLL");
#endif
  ASSERT_NE(nullptr, self);
  bool found = false;
  // The chain holds every extension library entered so far, so the whole list is searched without
  // assuming a position.
  for (CDynLinkLibrary *d = AfxGetModuleState()->m_pFirstDLL; d; d = d->m_pNextDLL)
    found |= d->m_hModule == self;
  EXPECT_TRUE(found);
  EXPECT_EQ(self, AfxFindResourceHandle("IDD_HELPABOUT", MAKEINTRESOURCE(5)));
  ASSERT_NE(nullptr, tolvenOpenTrackers());
  // Repeated calls must give the same array, so that all callers share one list.
  EXPECT_EQ(tolvenOpenTrackers(), tolvenOpenTrackers());
  EXPECT_TRUE(tolvenOpenTrackers()->IsKindOf(RUNTIME_CLASS(CObArray)));
}

#if !TOLVEN32
// ---- the flat interface ----

using Flat = SuiteTest;

TEST_F(Flat, WithoutObjectEverythingAnswersNothing) {
  // Clears whatever object an earlier test may have left, and must itself do nothing when there is
  // none.
  CAmbrelOffice_delete();
  EXPECT_FALSE(CAmbrelOffice_Initialize(nullptr));
  EXPECT_FALSE(CAmbrelOffice_DefineActiveProject("p", "d"));
  EXPECT_EQ(nullptr, CAmbrelOffice_GetActiveProject());
  EXPECT_EQ(nullptr, CAmbrelOffice_GetOfficeKeyStr());
  EXPECT_EQ(0, CAmbrelOffice_GetNumProducts());
  EXPECT_EQ(nullptr, CAmbrelOffice_GetProductName(0));
  EXPECT_FALSE(CAmbrelOffice_SetActiveProject());
  EXPECT_FALSE(CAmbrelOffice_EditLibraries());
  EXPECT_EQ(nullptr, CAmbrelOffice_GetKorvelApp());
  HKEY hKey;
  // Initialize without an object must not touch the registry either, so the suite key is still
  // absent.
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyA(HKEY_CURRENT_USER, kOfficeKey, &hKey));
}

TEST_F(Flat, WorksOnTheProcessWideObject) {
  CAmbrelOffice_new();
  EXPECT_TRUE(CAmbrelOffice_Initialize(nullptr));
  EXPECT_STREQ(kOfficeKey, CAmbrelOffice_GetOfficeKeyStr());
  EXPECT_EQ(25, CAmbrelOffice_GetNumProducts());
  EXPECT_STREQ("Ambrel Office", CAmbrelOffice_GetProductName(0));
  // 25 is the first index past the table. With an object the answer is an empty text; without one
  // it is null.
  for (int outside : {-1, 25, 1 << 20})
    EXPECT_STREQ("", CAmbrelOffice_GetProductName(outside)) << outside;
  EXPECT_EQ(nullptr, CAmbrelOffice_GetActiveProject());
  std::string dir = tolven::test::FreshDir("flat");
  EXPECT_TRUE(CAmbrelOffice_DefineActiveProject("flat", dir.c_str()));
  EXPECT_STREQ("flat", CAmbrelOffice_GetActiveProject());
  EXPECT_TRUE(CAmbrelOffice_SetActiveProject());
  EXPECT_EQ(dir, Cwd());
  EXPECT_EQ(nullptr, CAmbrelOffice_GetKorvelApp());
  // The stored directory was usable, so SetActiveProject made no link, and the library editor
  // needs one.
  EXPECT_FALSE(CAmbrelOffice_EditLibraries());
  // A second object replaces the first; every call then works on the newest.
  CAmbrelOffice_new();
  // The new object still knows "flat" because the project is kept in the registry, not in the
  // object.
  EXPECT_STREQ("flat", CAmbrelOffice_GetActiveProject());
  CAmbrelOffice_delete();
  CAmbrelOffice_delete();
  EXPECT_EQ(0, CAmbrelOffice_GetNumProducts());
}

// The object's construction initialises automation for the thread, its destruction
// uninitialises it once, also when delete comes twice.
TEST_F(Flat, DeleteTwiceDestroysOnce) {
  CAmbrelOffice_new();
  // OleInitialize answers S_FALSE when the thread is already initialised. That still counts as a
  // success and needs its own OleUninitialize, or the count would stay above zero and spoil the
  // S_OK check at the end.
  EXPECT_EQ(S_FALSE, OleInitialize(nullptr));  // nested inside the object's own
  OleUninitialize();
  CAmbrelOffice_delete();
  CAmbrelOffice_delete();
  EXPECT_EQ(nullptr, CAmbrelOffice_GetOfficeKeyStr());
  EXPECT_EQ(S_OK, OleInitialize(nullptr));  // nobody holds it any more
  OleUninitialize();
}
#endif

}  // namespace
