// Ambrel Demo: a small tool of the suite.  One application object, an MDI main frame whose
// Tools menu the user fills (menu key "Demo"), two document types with their own menu bars,
// the suite's About box with an information dialog of the tool's own, and a design check
// whose messages go to the suite's message tracker.
#ifndef TOLVEN_APPS_AMBREL_DEMO_DEMOAPP_H
#define TOLVEN_APPS_AMBREL_DEMO_DEMOAPP_H
#include <afx/afx.h>
#include <tolven/AmbrelOffice.h>
#include <tolven/CustomFrameWnd.h>

#include <string>

#define DEMO_APP_NAME "Ambrel Demo"
#define DEMO_MENU_KEY "Demo"
#define DEMO_SPLASH_BITMAP "DEMO_SPLASH"
#define DEMO_SPLASH_TIME 2500

// The tool's own page behind the About box's App Info button.
class CAppInfoDialog : public CDialog {
 public:
  CAppInfoDialog(CAmbrelOffice *pOffice, CWnd *pParent = nullptr);

 protected:
  BOOL OnInitDialog() override;

 private:
  CAmbrelOffice *m_pOffice;
};

// A document window: a schematic sheet or a netlist, each kind with its own menu bar.
class CDemoChild : public CMDIChildWnd {
 public:
  enum Kind { Schematic, Netlist };
  explicit CDemoChild(Kind kind);
  Kind GetKind() const { return m_kind; }

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  Kind m_kind;
};

class CDemoFrame : public CCustomFrameWnd {
 public:
  explicit CDemoFrame(CAmbrelOffice *pOffice);

  CDemoChild *OpenDocument(CDemoChild::Kind kind);
  // The document window opened last, while it is open.
  CDemoChild *LastOpened() const {
    return m_pLastOpened && ::IsWindow(m_hLastOpened) ? m_pLastOpened : nullptr;
  }
  void ShowActiveProject();

  // $PROJDIR in a Tools entry's arguments or directory becomes the active project's directory.
  char *PreprocessArguments(const char *lpszText) override;

 protected:
  afx_msg void OnNewSchematic();
  afx_msg void OnNewNetlist();
  afx_msg void OnCloseDocument();
  afx_msg void OnUpdateCloseDocument(CCmdUI *pCmdUI);
  afx_msg void OnSetActiveProject();
  afx_msg void OnExit();
  afx_msg void OnCustomize();
  // Reports the messages of a design check through the tracker route.
  afx_msg void OnDesignCheck();
  afx_msg void OnHelpAbout();
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  CAmbrelOffice *m_pOffice;
  int m_nDocuments = 0;
  CDemoChild *m_pLastOpened = nullptr;
  HWND m_hLastOpened = nullptr;
  // PreprocessArguments' results live until the program has been started: one for the
  // arguments, one for the directory, used alternately.
  std::string m_strExpanded[2];
  int m_nExpanded = 0;
};

class CDemoApp : public CWinApp {
 public:
  CDemoApp();
  BOOL InitInstance() override;
  int ExitInstance() override;

  CAmbrelOffice *m_pOffice = nullptr;  // made in InitInstance, once the framework is up
  HMENU m_hSchematicMenu = nullptr;
  HMENU m_hNetlistMenu = nullptr;
  // Set by main: run the scripted tour into this directory instead of waiting for a person.
  std::string m_strTourDir;
  int m_nExitCode = 0;
};

CDemoApp &DemoApp();

// The scripted tour (Tour.cpp): visits every window, saves a PNG and a line of the report for
// each step into dir, and answers 1 when a step failed, else 0.
int RunTour(CDemoApp &app, CDemoFrame &frame, const std::string &dir);

#endif
