// Dispatch drivers against the test server: arguments and results of every kind, properties,
// objects handed out by the server, and the two exceptions for the ways a call fails.
#include "oletest.h"

#include <ole/afxdisp.h>
#include <ole/oleserver.h>

#include <climits>
#include <cstdlib>

using namespace oletest;

namespace {

class Driver : public BusTest {
 protected:
  void SetUp() override {
    // The base goes first: it starts the bus, registers the server and initialises OLE, and
    // CreateDispatch needs all three.
    BusTest::SetUp();
    COleException error;
    ASSERT_TRUE(app.CreateDispatch(kProgId, &error)) << std::hex << error.m_sc;
  }

  // Also serves as a cheap call to find out whether the server still answers. An exception from
  // GetProperty passes through to the caller, which OleFailure makes use of.
  LONG Pid() {
    LONG pid = 0;
    app.GetProperty(kPid, VT_I4, &pid);
    return pid;
  }

  // The result code of the COleException the call throws, or S_OK when it throws none.
  template <class F>
  static SCODE OleFailure(F call) {
    // Only COleException is caught; an exception of another type leaves the helper and fails the
    // test. The code is copied out before Delete, since the exception must not be touched after
    // it.
    try {
      call();
    } catch (COleException *e) {
      const SCODE sc = e->m_sc;
      e->Delete();
      return sc;
    }
    return S_OK;
  }

  // Belongs to the derived fixture, so it is destroyed before the bus member of BusTest.
  COleDispatchDriver app;
};

}  // namespace

TEST_F(Driver, MethodArgumentsAndResultsRoundTrip) {
  // The German text is written in pieces because a hexadecimal escape takes in every hexadecimal
  // digit after it: without the break, the "e" would become part of \x9f. INT_MIN checks the lower
  // end of the 32-bit range.
  struct Case {
    const char *text;
    BOOL flag;
    LONG number;
    const char *expected;
  } cases[] = {
      {"adder", TRUE, 17, "adder|T|17"},
      {"", FALSE, -5, "|F|-5"},
      {nullptr, TRUE, 0, "|T|0"},  // a null text travels as an empty one
      {"Gr\xc3\xbc\xc3\x9f"
       "e\tnet CLK",
       FALSE, INT_MIN,
       "Gr\xc3\xbc\xc3\x9f"
       "e\tnet CLK|F|-2147483648"},
  };
  for (const Case &c : cases) {
    CString result;
    // The VTS_ macros are string literals that join into one list with a type code for each
    // argument. The variable arguments after it must match that list in number, order and type,
    // since the compiler cannot check them.
    static const BYTE params[] = VTS_BSTR VTS_BOOL VTS_I4;
    app.InvokeHelper(kDescribe, DISPATCH_METHOD, VT_BSTR, &result, params, c.text, c.flag,
                     c.number);
    EXPECT_STREQ(c.expected, result);
  }
  // Starts as TRUE, so the FALSE checked below must have come from the call.
  BOOL negated = TRUE;
  app.InvokeHelper(kNegate, DISPATCH_METHOD, VT_BOOL, &negated, (const BYTE *)VTS_BOOL, TRUE);
  EXPECT_FALSE(negated);
  LONG twice = 0;
  app.InvokeHelper(kTwice, DISPATCH_METHOD, VT_I4, &twice, (const BYTE *)VTS_I4, LONG(-21));
  EXPECT_EQ(-42, twice);
  // VT_EMPTY with a null pointer throws away the result of a method that does return one.
  app.InvokeHelper(kTwice, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE *)VTS_I4, LONG(1));
}

TEST_F(Driver, PropertiesArePutAndGot) {
  CString name;
  app.SetProperty(kName, VT_BSTR, "Penmoor");
  app.GetProperty(kName, VT_BSTR, &name);
  EXPECT_STREQ("Penmoor", name);

  BOOL visible = TRUE;
  app.GetProperty(kVisible, VT_BOOL, &visible);
  EXPECT_FALSE(visible);
  app.SetProperty(kVisible, VT_BOOL, TRUE);
  app.GetProperty(kVisible, VT_BOOL, &visible);
  EXPECT_TRUE(visible);

  // A number is refused for a text property, and the reads after it show that the refused put left
  // the old name in place.
  EXPECT_EQ(DISP_E_TYPEMISMATCH, OleFailure([&] { app.SetProperty(kName, VT_I4, LONG(5)); }));
  app.GetProperty(kName, VT_BSTR, &name);
  EXPECT_STREQ("Penmoor", name);
}

TEST_F(Driver, ReturnedObjectIsBoundAndInvoked) {
  LPDISPATCH returned = nullptr;
  app.GetProperty(kVisitor, VT_DISPATCH, &returned);
  ASSERT_NE(nullptr, returned);
  COleDispatchDriver visit;
  // GetProperty hands over a reference with the pointer. TRUE makes the driver its owner, so
  // nothing else in the test may release it while it is attached.
  visit.AttachDispatch(returned, TRUE);

  static const BYTE params[] = VTS_BSTR VTS_BSTR VTS_I4 VTS_I4;
  LONG visits = 0;
  visit.InvokeHelper(kVisit, DISPATCH_METHOD, VT_I4, &visits, params, "adder", "CLK", LONG(0),
                     LONG(1));
  EXPECT_EQ(1, visits);
  // The null text arrives as an empty one, so the last visit reads "top", an empty part, then 0
  // and 0: "top//0/0".
  visit.InvokeHelper(kVisit, DISPATCH_METHOD, VT_I4, &visits, params, "top", nullptr, LONG(0),
                     LONG(0));
  EXPECT_EQ(2, visits);
  CString last;
  visit.GetProperty(kLastVisit, VT_BSTR, &last);
  EXPECT_STREQ("top//0/0", last);

  LONG holds = 0;
  // The server counts two holds, one for app and one for visit.
  app.GetProperty(kHolds, VT_I4, &holds);
  EXPECT_EQ(2, holds);

  // A detached reference is the caller's: the driver no longer releases it.
  LPDISPATCH detached = visit.DetachDispatch();
  EXPECT_EQ(returned, detached);
  EXPECT_EQ(nullptr, visit.m_lpDispatch);
  // With nothing attached this does nothing, so the count stays at 2. Only after the pointer is
  // attached again does releasing it bring the count down to 1.
  visit.ReleaseDispatch();
  app.GetProperty(kHolds, VT_I4, &holds);
  EXPECT_EQ(2, holds);
  visit.AttachDispatch(detached, TRUE);
  visit.ReleaseDispatch();
  EXPECT_EQ(nullptr, visit.m_lpDispatch);
  app.GetProperty(kHolds, VT_I4, &holds);
  EXPECT_EQ(1, holds);
}

TEST_F(Driver, ServerFailureGivesDispatchExceptionWithItsTexts) {
  try {
    // The server itself reports this failure, so it arrives as a COleDispatchException with the
    // server's code, source and description, not as the COleException of a faulty call.
    app.InvokeHelper(kFail, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE *)VTS_NONE);
    FAIL() << "no exception";
  } catch (COleDispatchException *e) {
    EXPECT_EQ(42, e->m_wCode);
    EXPECT_STREQ("TestServer", e->m_strSource);
    EXPECT_STREQ("It broke", e->m_strDescription);
    char text[64];
    EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
    EXPECT_STREQ("It broke", text);
    e->Delete();
  }
}

TEST_F(Driver, FaultyCallsGiveOleException) {
  // Each call breaks one rule: an unknown member, a missing argument, an argument of the wrong
  // type, and a text result asked for as a number.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, OleFailure([&] {
              app.InvokeHelper(999, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
            }));
  EXPECT_EQ(DISP_E_BADPARAMCOUNT, OleFailure([&] {
              app.InvokeHelper(kTwice, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
            }));
  EXPECT_EQ(DISP_E_TYPEMISMATCH, OleFailure([&] {
              app.InvokeHelper(kTwice, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE *)VTS_BSTR,
                               "x");
            }));
  LONG n;
  EXPECT_EQ(DISP_E_TYPEMISMATCH, OleFailure([&] { app.GetProperty(kName, VT_I4, &n); }));
  // A driver with no object attached must report E_POINTER as an exception instead of using its
  // null pointer.
  COleDispatchDriver unbound;
  EXPECT_EQ(E_POINTER, OleFailure([&] { unbound.GetProperty(kPid, VT_I4, &n); }));
}

TEST_F(Driver, KilledServerFailsTheNextCallAndANewOneStarts) {
  const LONG pid = Pid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGKILL);
  // The kill takes effect in its own time. Waiting until the server can no longer be found makes
  // sure the next call meets a dead one.
  ASSERT_TRUE(Eventually([] { return !ServerRunning(); }));
  EXPECT_EQ(RPC_E_DISCONNECTED, OleFailure([&] { Pid(); }));

  COleDispatchDriver fresh;
  ASSERT_TRUE(fresh.CreateDispatch(kProgId));
  LONG newPid = 0;
  fresh.GetProperty(kPid, VT_I4, &newPid);
  EXPECT_GT(newPid, 0);
  EXPECT_NE(pid, newPid);
  // The old link stays dead even though the class is served again.
  EXPECT_EQ(RPC_E_DISCONNECTED, OleFailure([&] { Pid(); }));
}

TEST_F(Driver, UnansweredCallTimesOut) {
  // The method is told to sleep far longer than the 300 ms a call may take, so the caller gives up
  // first. The longer limit is put back before the result is checked, so a failed check cannot
  // leave the short one behind.
  setenv("TOLVEN_OLE_TIMEOUT_MS", "300", 1);
  const SCODE sc = OleFailure([&] {
    app.InvokeHelper(kSleep, DISPATCH_METHOD, VT_EMPTY, nullptr, (const BYTE *)VTS_I4, LONG(1500));
  });
  setenv("TOLVEN_OLE_TIMEOUT_MS", "5000", 1);
  EXPECT_EQ(RPC_E_TIMEOUT, sc);
}

TEST_F(Driver, UnregisteredProgramIdentifierIsNotCreated) {
  COleDispatchDriver other;
  // Given an exception object, CreateDispatch fills it in and returns FALSE instead of throwing,
  // and the driver stays unbound.
  COleException error;
  EXPECT_FALSE(other.CreateDispatch("Nobody.Here", &error));
  EXPECT_EQ(CO_E_CLASSSTRING, error.m_sc);
  EXPECT_EQ(nullptr, other.m_lpDispatch);
  char text[64];
  EXPECT_TRUE(error.GetErrorMessage(text, sizeof text));
  EXPECT_STREQ("Invalid class string.", text);
}

TEST(AfxOleInit, InitialisesTheThreadOnce) {
  // With no bus around, the two error codes show the order of the checks: before AfxOleInit the
  // thread is refused as not initialised, afterwards the search runs and finds nothing. A second
  // AfxOleInit succeeds too.
  tolven::ole::testing::NoBus none;
  IUnknown *unknown = nullptr;
  EXPECT_EQ(CO_E_NOTINITIALIZED, GetActiveObject(kClsid, nullptr, &unknown));
  EXPECT_TRUE(AfxOleInit());
  EXPECT_TRUE(AfxOleInit());
  EXPECT_EQ(MK_E_UNAVAILABLE, GetActiveObject(kClsid, nullptr, &unknown));
}

// A program that owns the class's bus name without being the registered one is not bound to,
// and the exception says which name and which program.
TEST_F(BusTest, ImpostorIsRefusedWithTheNameAndProgramFound) {
  Impostor impostor;
  // The copy must own the name before the driver looks for the class; otherwise the registered
  // program could be started and the call would succeed.
  ASSERT_TRUE(impostor.Serving());
  // The refusal is also written to stderr. It is captured only to keep it out of the test output;
  // the text is checked through the exception below.
  testing::internal::CaptureStderr();
  COleDispatchDriver driver;
  COleException error;
  EXPECT_FALSE(driver.CreateDispatch(kProgId, &error));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(nullptr, driver.m_lpDispatch);
  EXPECT_EQ(E_ACCESSDENIED, error.m_sc);
  char text[512];
  ASSERT_TRUE(error.GetErrorMessage(text, sizeof text));
  const std::string message = text;
  EXPECT_EQ(0u, message.find("Access is denied: ")) << message;
  EXPECT_NE(std::string::npos, message.find(tolven::ole::BusNameOfClass(kClsid))) << message;
  EXPECT_NE(std::string::npos, message.find(impostor.path)) << message;
  EXPECT_NE(std::string::npos, message.find(OLE_TEST_SERVER)) << message;  // the registered one

  // Once the name is free, the registered program is started and bound to.
  impostor.Stop();
  // The same driver and exception object are used again, so a refusal must leave both of them
  // usable.
  ASSERT_TRUE(driver.CreateDispatch(kProgId, &error)) << std::hex << error.m_sc;
  LONG pid = 0;
  driver.GetProperty(kPid, VT_I4, &pid);
  EXPECT_NE(impostor.pid, pid);
  EXPECT_GT(pid, 0);
}
