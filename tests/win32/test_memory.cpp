// Local and global memory blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "win32/windows.h"

namespace {

// Exercises the global and local heap calls in two independent tests: one takes a movable block
// through allocation, nested locks, unlocks and free, the other passes handles that are not live
// blocks.
TEST(GlobalMemory, MovableBlocksLockAndFree) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 100u);
  auto p = static_cast<unsigned char *>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;
  std::memset(p, 0xab, 100);
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_TRUE(GlobalUnlock(h));  // locked twice: still locked
  // GlobalUnlock returns FALSE for the last unlock as well as for a failure, so another code is
  // planted first to show that the call itself sets NO_ERROR.
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, StrayHandlesAreRefused) {
  int local = 0;
  HGLOBAL stray = reinterpret_cast<HGLOBAL>(&local);
  EXPECT_EQ(GlobalFree(stray), stray);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalLock(stray), nullptr);
  EXPECT_EQ(GlobalSize(stray), 0u);
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, 8);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h);  // freed once only
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  HLOCAL l = LocalAlloc(LPTR, 4);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(*static_cast<int *>(l), 0);
  EXPECT_EQ(LocalFree(l), nullptr);
}

}  // namespace
