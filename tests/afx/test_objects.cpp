// The object model: run-time classes and dynamic creation, strings, pointer arrays,
// exceptions, and message-map routing of commands.
#include <afx/afx.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the framework's object model with small local classes. CShape and CCircle form a chain
// under CObject for run-time class queries and creation by class, and CItem gives the pointer
// array something to hold. CTarget and CDerivedTarget write into one shared vector as their
// handlers run, so a test reads the routing from the ids recorded there. The last test changes a
// setting of the whole process, the console kind, and so sets it back before it ends.
class CShape : public CObject {
  DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
  DECLARE_DYNCREATE(CCircle)
 public:
  int radius = 7;
};
IMPLEMENT_DYNCREATE(CCircle, CShape)

TEST(RuntimeClass, NamesBasesAndKinds) {
  CCircle c;
  EXPECT_STREQ(c.GetRuntimeClass()->m_lpszClassName, "CCircle");
  EXPECT_EQ(RUNTIME_CLASS(CCircle)->GetBaseClass(), RUNTIME_CLASS(CShape));
  EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(CShape)));
  EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(CObject)));
  CShape s;
  EXPECT_FALSE(s.IsKindOf(RUNTIME_CLASS(CCircle)));
  EXPECT_EQ(CRuntimeClass::FromName("CCircle"), RUNTIME_CLASS(CCircle));
  EXPECT_EQ(CRuntimeClass::FromName("NoSuchClass"), nullptr);
}

TEST(RuntimeClass, DynamicCreationOnlyForCreatableClasses) {
  CObject *o = RUNTIME_CLASS(CCircle)->CreateObject();
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CCircle)));
  EXPECT_EQ(static_cast<CCircle *>(o)->radius, 7);
  delete o;
  EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);
#if TOLVEN32
  // The earlier build creates through construction in place.
  EXPECT_EQ(RUNTIME_CLASS(CCircle)->m_pfnCreateObject, nullptr);
  // The storage needs CCircle's alignment as well as its size. No new-expression makes the object,
  // so the destructor is called by hand below; delete would try to free stack memory.
  alignas(CCircle) unsigned char place[sizeof(CCircle)];
  ASSERT_TRUE(RUNTIME_CLASS(CCircle)->ConstructObject(place));
  CCircle *c = reinterpret_cast<CCircle *>(place);
  EXPECT_EQ(c->radius, 7);
  c->~CCircle();
#else
  EXPECT_NE(RUNTIME_CLASS(CCircle)->m_pfnCreateObject, nullptr);
  EXPECT_FALSE(RUNTIME_CLASS(CCircle)->ConstructObject(nullptr));
#endif
}

TEST(CStringOps, FormatTrimCompareAndBuffer) {
  CString s;
  s.Format("%s-%c-%d: ", "zn", 'E', 1001);
  EXPECT_STREQ(s, "zn-E-1001: ");
  CString t = "  \t padded  \n";
  t.TrimLeft();
  t.TrimRight();
  EXPECT_STREQ(t, "padded");
  EXPECT_LT(CString("abc").Compare("abd"), 0);
  EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
  EXPECT_TRUE(CString("x") == "x");
  EXPECT_TRUE(CString("x") != CString("y"));
  CString b;
  // The text is written behind the string's back, so its length is wrong until ReleaseBuffer
  // counts up to the terminator again: "raw" gives 3. The second call, with -1, repeats that count
  // and changes nothing.
  char *p = b.GetBuffer(10);
  std::strcpy(p, "raw");
  b.ReleaseBuffer();
  EXPECT_EQ(b.GetLength(), 3);
  b.ReleaseBuffer(-1);
  EXPECT_STREQ(b + "!", "raw!");
  // "Software" fills positions 0 to 7 and the backslash is at 8, so 9 is where the second part
  // begins.
  EXPECT_STREQ(CString("Software\\Zentrava").Mid(9), "Zentrava");
  EXPECT_EQ(CString("a:b:c").Find(':'), 1);
  EXPECT_EQ(CString("a:b:c").ReverseFind(':'), 3);
  EXPECT_EQ(CString("abc").Find("zz"), -1);
  EXPECT_STREQ(CString("abcdef").Left(2) + CString("abcdef").Right(2), "abef");
}

TEST(CStringOps, FormatLongerThanAnyFixedBuffer) {
  std::string big(5000, 'q');
  CString s;
  s.Format("<%s>", big.c_str());
  EXPECT_EQ(s.GetLength(), 5002);
}

struct CItem : CObject {
  explicit CItem(int v) : value(v) {}
  int value;
};

TEST(PointerArrays, TypedArrayInsertRemove) {
  CTypedPtrArray<CPtrArray, CItem *> a;
  for (int i = 0; i < 4; ++i) a.Add(new CItem(i));
  // RemoveAt drops the pointer without deleting the item, so it can go back in. Removing index 1
  // from 0,1,2,3 leaves 0,2,3, and inserting at 2 gives 0,2,1,3.
  CItem *moved = a[1];
  a.RemoveAt(1);
  a.InsertAt(2, moved);
  std::vector<int> order;
  for (int i = 0; i < a.GetSize(); ++i) order.push_back(a[i]->value);
  EXPECT_EQ(order, (std::vector<int>{0, 2, 1, 3}));
  // The array does not own its items; they must be deleted while it still holds their addresses,
  // before RemoveAll.
  for (int i = 0; i < a.GetSize(); ++i) delete a[i];
  a.RemoveAll();
  EXPECT_EQ(a.GetSize(), 0);
  CObArray objects;
  CItem one(1);
  objects.Add(&one);
  EXPECT_EQ(objects.GetUpperBound(), 0);
}

TEST(Exceptions, NotSupportedIsThrownAsPointer) {
  bool caught = false;
  try {
    AfxThrowNotSupportedException();
  } catch (CException *e) {
    caught = e->IsKindOf(RUNTIME_CLASS(CNotSupportedException));
    char msg[128];
    EXPECT_TRUE(e->GetErrorMessage(msg, sizeof msg));
    EXPECT_GT(std::strlen(msg), 0u);
    // The exception arrives as a pointer that the catcher must release, through Delete and after
    // the last use of e.
    e->Delete();
  }
  EXPECT_TRUE(caught);
}

class CTarget : public CCmdTarget {
 public:
  // Command 100 leaves 1 from the base handler and 2 from the derived one, so the value tells
  // which map answered.
  std::vector<UINT> got;
  void OnOne() { got.push_back(1); }
  void OnRange(UINT id) { got.push_back(id); }
  void OnRangeUi(CCmdUI *ui) { ui->Enable(ui->m_nID != 9050); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTarget, CCmdTarget)
ON_COMMAND(100, OnOne)
ON_COMMAND_RANGE(9000, 9100, OnRange)
ON_UPDATE_COMMAND_UI_RANGE(9000, 9100, OnRangeUi)
END_MESSAGE_MAP()

class CDerivedTarget : public CTarget {
 public:
  void OnOverride() { got.push_back(2); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDerivedTarget, CTarget)
ON_COMMAND(100, OnOverride)
END_MESSAGE_MAP()

TEST(MessageMaps, CommandsRangesAndBaseMaps) {
  CDerivedTarget t;
  EXPECT_TRUE(t.OnCmdMsg(100, CN_COMMAND, nullptr, nullptr));  // the derived entry wins
  EXPECT_TRUE(t.OnCmdMsg(9000, CN_COMMAND, nullptr, nullptr));
  EXPECT_TRUE(t.OnCmdMsg(9100, CN_COMMAND, nullptr, nullptr));
  EXPECT_FALSE(t.OnCmdMsg(9101, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(t.got, (std::vector<UINT>{2, 9000, 9100}));
  // With a handler info passed, OnCmdMsg fills in the target and does not call the handler, so the
  // vector keeps its three entries.
  AFX_CMDHANDLERINFO info{nullptr, nullptr};
  EXPECT_TRUE(t.OnCmdMsg(9042, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &t);
  EXPECT_EQ(t.got.size(), 3u);  // only looked up
}

bool HasConsoleNow() {
  char title[64];
  // An empty title and a failure can both return 0 from GetConsoleTitleA, so the last error
  // decides, and it must be cleared first.
  SetLastError(0);
  GetConsoleTitleA(title, sizeof title);
  return GetLastError() == 0;
}

// The framework's start-up decides the program's kind: with an application object the program
// is windowed and has no console; without one it stays what it was.
TEST(Startup, AProgramWithAnApplicationObjectHasNoConsole) {
  tolvenSetConsoleProgram(TRUE);
  AfxWinInit(nullptr, nullptr);
  EXPECT_TRUE(HasConsoleNow());
  {
    CWinApp app("Windowed");
    AfxWinInit(nullptr, nullptr);
    EXPECT_FALSE(HasConsoleNow());
    // This reads the error that HasConsoleNow left, so no call that sets the last error may come
    // in between.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  }
  tolvenSetConsoleProgram(TRUE);
}

}  // namespace
