// CAmbrelOffice: the suite object every tool creates once.  It keeps the suite's settings and
// the active project under HKEY_CURRENT_USER "Software\Zentrava\Ambrel_Office", names the
// suite's products, reaches the project manager by automation and opens the About box.
// Tools that cannot use the class call the CAmbrelOffice_ functions, which work on one
// process-wide suite object.
#ifndef TOLVEN_TOLVEN_AMBRELOFFICE_H
#define TOLVEN_TOLVEN_AMBRELOFFICE_H
#include <afx/afx.h>
#include <ole/afxdisp.h>

// The project manager's document object ("Zentrava.Document") as the library drives it.
class TOLVEN_EXPORT IAmProj : public COleDispatchDriver {
 public:
  IAmProj() = default;
  explicit IAmProj(LPDISPATCH pDispatch) : COleDispatchDriver(pDispatch) {}

  BOOL ProjEditLibraries();                                    // dispatch id 3
  BOOL ProjSelectActiveProject(BOOL bSelect);                  // dispatch id 16
  BOOL ProjSetEnvironment(LPCSTR lpszName, LPCSTR lpszValue);  // dispatch id 17
};

// The suite's products, indexing the product-name table.  Its type is int, so that any index a
// tool passes is a value of the enumeration that GetProductName can check.
enum OfficeProductsT : int {
  OFFICE_SUITE = 0,
  OFFICE_PROJECT_MANAGER,
  OFFICE_SCHEMATIC_EDITOR,
  OFFICE_SYMBOL_EDITOR,
  OFFICE_NETLISTER,
  OFFICE_DESIGN_CHECKER,
  OFFICE_BILL_OF_MATERIALS,
  OFFICE_LOGIC_SIMULATOR,
  OFFICE_ANALOG_SIMULATOR,
  OFFICE_WAVEFORM_VIEWER,
  OFFICE_MODEL_EDITOR,
  OFFICE_STIMULUS_EDITOR,
  OFFICE_FAULT_SIMULATOR,
  OFFICE_TIMING_ANALYZER,
  OFFICE_HDL_COMPILER,
  OFFICE_HDL_SIMULATOR,
  OFFICE_SYNTHESIS,
  OFFICE_PLD_COMPILER,
  OFFICE_FPGA_FITTER,
  OFFICE_BOARD_LAYOUT,
  OFFICE_AUTOROUTER,
  OFFICE_GERBER_VIEWER,
  OFFICE_LIBRARY_MANAGER,
  OFFICE_MESSAGE_TRACKER,
  OFFICE_TOOLS_CUSTOMIZER,
};

class TOLVEN_EXPORT CAmbrelOffice : public CCmdTarget {
  DECLARE_DYNCREATE(CAmbrelOffice)

 public:
  CAmbrelOffice();
  virtual ~CAmbrelOffice();

  BOOL Initialize(HINSTANCE hInstance);
  void SetInstance(HINSTANCE hInstance);
  LPCSTR GetOfficeKeyStr();

  // Texts in the library's own areas, valid until the same reader runs again; null when the
  // value is missing or longer than 256 bytes.
  LPCSTR GetActiveProject();
#if !TOLVEN32
  LPCSTR GetActiveProjectDir();
#endif
  BOOL DefineActiveProject(LPCSTR lpszProject, LPCSTR lpszDirectory);

  // Changes into the active project's directory, asking the project manager when there is
  // none; Windows 95 starts the project manager's wizard instead and answers FALSE.
  BOOL SetActiveProject();
  // The project manager's library editor, through the link InitOLE made; FALSE without one.
  BOOL EditLibraries();
  IAmProj *GetKorvelApp();

  int GetNumProducts();
  LPCSTR GetProductName(OfficeProductsT product);

  void DoHelpAbout(CDialog *pAppInfo, LPCSTR lpszBitmap, LPCSTR lpszProduct, LPCSTR lpszVersion,
                   LPCSTR lpszBuild, LPCSTR lpszCopyright, LPCSTR lpszCompany);

  // Makes the suite object's project-manager link and hands it the environment.  Public so
  // that tools can make the link EditLibraries and GetKorvelApp work on.
  BOOL InitOLE();

 private:
#if !TOLVEN32
  BOOL SetKorvelEnvironment(IAmProj *pLink);
#endif

 public:
  IAmProj *m_pKorvelApp;
  HINSTANCE m_hInstance;

 protected:
  DECLARE_MESSAGE_MAP()
};

// The array in which the message trackers of the process keep their open windows; it lives
// as long as the library.
TOLVEN_API CObArray *tolvenOpenTrackers(void);

#if !TOLVEN32
TOLVEN_API void CAmbrelOffice_new(void);
TOLVEN_API void CAmbrelOffice_delete(void);
TOLVEN_API BOOL CAmbrelOffice_Initialize(HINSTANCE hInstance);
TOLVEN_API void CAmbrelOffice_SetInstance(HINSTANCE hInstance);
TOLVEN_API BOOL CAmbrelOffice_SetActiveProject(void);
TOLVEN_API LPCSTR CAmbrelOffice_GetActiveProject(void);
TOLVEN_API BOOL CAmbrelOffice_DefineActiveProject(LPCSTR lpszProject, LPCSTR lpszDirectory);
TOLVEN_API BOOL CAmbrelOffice_EditLibraries(void);
TOLVEN_API LPCSTR CAmbrelOffice_GetOfficeKeyStr(void);
TOLVEN_API int CAmbrelOffice_GetNumProducts(void);
TOLVEN_API LPCSTR CAmbrelOffice_GetProductName(int index);
TOLVEN_API IAmProj *CAmbrelOffice_GetKorvelApp(void);
TOLVEN_API void CAmbrelOffice_DoHelpAbout(LPCSTR lpszBitmap, LPCSTR lpszProduct, LPCSTR lpszVersion,
                                          LPCSTR lpszBuild, LPCSTR lpszCopyright,
                                          LPCSTR lpszCompany);
#endif

#endif
