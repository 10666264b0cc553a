// A tool that no test driver drives keeps nothing of the message boxes and help requests it
// shows, however long it runs; once a driver attaches, they are kept for it to read.  This
// program links the framework alone, as a tool does.
#include <afx/afx.h>

#include <gtest/gtest.h>

#include "qt/testseam.h"

namespace seam = tolven::afxseam;

namespace {

// Two message boxes (the second from help that finds no file) and a help request.
void ShowSome() {
  EXPECT_EQ(AfxMessageBox("The disk is full.", MB_OKCANCEL), IDOK);
  EXPECT_FALSE(::WinHelpA(nullptr, "absent.hlp", HELP_CONTENTS, 0));
}

}  // namespace

TEST(Recording, WithoutADriverNothingIsKept) {
  ASSERT_FALSE(seam::Attached());
  AfxWinInit(nullptr, nullptr);
  for (int i = 0; i < 3; ++i) ShowSome();
  EXPECT_TRUE(seam::MessageBoxes().empty());
  EXPECT_TRUE(seam::HelpRequests().empty());
}

TEST(Recording, WhatIsShownWhileADriverIsAttachedIsKept) {
  AfxWinInit(nullptr, nullptr);
  seam::Attach();
  ShowSome();
  seam::Detach();
  ShowSome();
  ASSERT_EQ(seam::MessageBoxes().size(), 2u);
  EXPECT_EQ(seam::MessageBoxes()[0].text, "The disk is full.");
  EXPECT_EQ(seam::MessageBoxes()[0].answer, IDOK);
  EXPECT_NE(seam::MessageBoxes()[1].text.find("absent.hlp"), std::string::npos);
  ASSERT_EQ(seam::HelpRequests().size(), 1u);
  EXPECT_EQ(seam::HelpRequests()[0].file, "absent.hlp");
  EXPECT_FALSE(seam::HelpRequests()[0].shown);
  seam::ClearMessageBoxes();
  seam::ClearHelpRequests();
}
