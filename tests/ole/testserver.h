// The class of the test server program, shared by the program and the tests that drive it.
#ifndef TOLVEN_TESTS_OLE_TESTSERVER_H
#define TOLVEN_TESTS_OLE_TESTSERVER_H

#include <ole/oleauto.h>

namespace oletest {

inline constexpr const char *kProgId = "Tolven.TestServer";
inline constexpr CLSID kClsid = {
    0x5d6c1e2a, 0x7b41, 0x4c0e, {0x9a, 0x33, 0x1f, 0x52, 0x8e, 0x64, 0x0b, 0xd7}};

// Dispatch ids of the application object.
enum : DISPID {
  kDescribe = 1,     // method (s text, b flag, i number) -> s "text|T|number"
  kNegate = 2,       // method (b) -> b
  kTwice = 3,        // method (i) -> i
  kName = 10,        // property s, read and write
  kVisible = 11,     // property b, read and write
  kVisitor = 20,     // property, read: the visit object
  kFail = 30,        // method: fails with code 42, source "TestServer", description "It broke"
  kSleep = 31,       // method (i milliseconds): answers after that long
  kPid = 40,         // property, read: the server's process id
  kHolds = 41,       // property, read: the holds clients have on the server
  kEcho2 = 50,       // method (s, s) -> s, the two joined
  kRawService = 51,  // property, read: the bus name that answers the plain Echo2 at /raw
};

// Dispatch ids of the visit object.
enum : DISPID {
  kVisit = 8,      // method (s scope, s name, i zero, i kind) -> i visits so far
  kLastVisit = 9,  // property, read: "scope/name/zero/kind" of the last visit
};

}  // namespace oletest

#endif
