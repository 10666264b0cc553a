// The framework's object model: run-time classes, strings, pointer arrays and exceptions.
#ifndef TOLVEN_AFX_AFXOBJ_H
#define TOLVEN_AFX_AFXOBJ_H

#include <afx/afxmsg.h>

#include <cassert>
#include <cstdarg>
#include <string>
#include <vector>

#define PASCAL
#define AFXAPI
#define AFX_CDECL
#define AFX_DATA
#define AFX_CORE_DATA
#define AFX_EXT_CLASS TOLVEN_EXPORT
#define AFX_EXT_API TOLVEN_EXPORT
#define AFX_EXT_DATA
#define AFX_NOVTABLE
#define AFX_INLINE inline
#define afx_msg
#define AFX_MSG_CALL

#ifndef ASSERT
// With NDEBUG the expression is not evaluated at all, so it must have no side effect the program
// relies on. Use VERIFY for a call that has to happen in both builds.
#define ASSERT(f) assert(f)
#endif
#ifndef VERIFY
#ifdef NDEBUG
// Still evaluates the expression and drops just the check.
#define VERIFY(f) ((void)(f))
#else
#define VERIFY(f) assert(f)
#endif
#endif
#define ASSERT_VALID(p) ((void)0)
// Calls through p in checked builds, so p must not be null.
#define ASSERT_KINDOF(cls, p) ASSERT((p)->IsKindOf(RUNTIME_CLASS(cls)))
// The arguments vanish before compilation, so nothing in them is evaluated.
#define TRACE(...) ((void)0)
#define UNUSED(x) ((void)(x))
#define UNUSED_ALWAYS(x) ((void)(x))

class CObject;
class CArchive;

// ---- run-time classes ----
struct TOLVEN_EXPORT CRuntimeClass {
  LPCSTR m_lpszClassName;
  // The number of bytes that ConstructObject expects at the address it is given.
  int m_nObjectSize;
  UINT m_wSchema;
  // The macros below set either this or m_pfnConstruct for a creatable class, depending on
  // TOLVEN32, and neither for one that is just dynamic. Code that creates objects has to look at
  // both.
  CObject *(PASCAL *m_pfnCreateObject)();  // dynamic creation (current framework)
  // A function rather than a stored pointer, so the base class's record is asked for when needed
  // and the order in which modules initialize their statics does not matter. Null ends the walk in
  // GetBaseClass.
  CRuntimeClass *(PASCAL *m_pfnGetBaseClass)();
  void(PASCAL *m_pfnConstruct)(void *p);  // construction in place (earlier framework)
  CRuntimeClass *m_pNextClass;            // the process-wide chain of classes

  // A new object of this class: through CreateObject, else by constructing in place;
  // null when the class is not dynamically creatable.
  CObject *CreateObject();
  // Constructs an object of this class in memory of m_nObjectSize bytes (earlier framework).
  BOOL ConstructObject(void *pThis);
  BOOL IsDerivedFrom(const CRuntimeClass *pBaseClass) const;
  CRuntimeClass *GetBaseClass() const { return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr; }
  // The class registered under that name, or null.
  static CRuntimeClass *PASCAL FromName(LPCSTR lpszClassName);
};

// Enters a class into the process-wide chain when the module holding it is loaded.
struct TOLVEN_EXPORT AFX_CLASSINIT {
  // The record is linked in by address, so it must stay in place as long as the chain is used; the
  // macros pass a static member.
  explicit AFX_CLASSINIT(CRuntimeClass *pNewClass);
};

// Calls an inherited GetThisClass when the class lacks its own DECLARE_DYNAMIC. The result is then
// silently the base's record, and IsKindOf cannot tell the two classes apart.
#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

// Leaves the access level at public, so a class that wants private members after it must say so.
// The override needs CObject among the bases.
#define DECLARE_DYNAMIC(class_name)             \
 public:                                        \
  static CRuntimeClass class##class_name;       \
  static CRuntimeClass *PASCAL GetThisClass();  \
  static CRuntimeClass *PASCAL _GetBaseClass(); \
  CRuntimeClass *GetRuntimeClass() const override;

#if TOLVEN32
#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static void PASCAL Construct(void *p);
// Fills m_pfnCreateObject, m_pfnGetBaseClass and m_pfnConstruct in that order. The initializer is
// positional, so this list and the fields of CRuntimeClass must be changed together.
#define _AFX_DYNCREATE_FN(class_name) nullptr, &class_name::_GetBaseClass, &class_name::Construct
// Builds the object in memory that the caller provides, which must be large enough and suitably
// aligned. Whoever obtained that memory also releases it. The class needs a default constructor.
#define _AFX_DYNCREATE_IMPL(class_name) \
  void PASCAL class_name::Construct(void *p) { new (p) class_name; }
#else
#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject *PASCAL CreateObject();
#define _AFX_DYNCREATE_FN(class_name) &class_name::CreateObject, &class_name::_GetBaseClass, nullptr
#define _AFX_DYNCREATE_IMPL(class_name) \
  CObject *PASCAL class_name::CreateObject() { return new class_name; }
#endif

// The variable arguments are the three function pointers, and the last nullptr is m_pNextClass.
// IMPLEMENT_DYNAMIC(CPtrArray, CObject) thus yields the name "CPtrArray", its size, 0xFFFF, null,
// _GetBaseClass, null and null. The registering object stands after the record, so the record is
// initialized first. Use it once per class, in one source file.
#define _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, ...)                      \
  CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name), wSchema, \
                                                 __VA_ARGS__, nullptr};                         \
  static const AFX_CLASSINIT _init_##class_name(&class_name::class##class_name);                \
  CRuntimeClass *PASCAL class_name::GetThisClass() { return &class_name::class##class_name; }   \
  CRuntimeClass *PASCAL class_name::_GetBaseClass() { return RUNTIME_CLASS(base_class_name); }  \
  CRuntimeClass *class_name::GetRuntimeClass() const { return &class_name::class##class_name; }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                  \
  _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr, \
                          &class_name::_GetBaseClass, nullptr)
#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
  _AFX_DYNCREATE_IMPL(class_name)                        \
  _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, _AFX_DYNCREATE_FN(class_name))

// ---- the root of the class tree ----
class TOLVEN_EXPORT CObject {
 public:
  static CRuntimeClass classCObject;
  static CRuntimeClass *PASCAL GetThisClass();
  static CRuntimeClass *PASCAL _GetBaseClass();
  // Virtual, so it gives the record of the object's real class, while the static GetThisClass
  // gives that of the class named in the call.
  virtual CRuntimeClass *GetRuntimeClass() const;
  // Virtual, so that deleting through a CObject pointer runs the derived destructor.
  virtual ~CObject();
  BOOL IsKindOf(const CRuntimeClass *pClass) const;
  BOOL IsSerializable() const { return FALSE; }
  virtual void AssertValid() const {}

 protected:
  CObject();

 private:
  // Derived classes cannot be copied by default either. Arrays are passed by reference and
  // duplicated with Copy, and exceptions travel as pointers.
  CObject(const CObject &) = delete;
  CObject &operator=(const CObject &) = delete;
};

// ---- strings ----
class TOLVEN_EXPORT CString {
 public:
  CString();
  CString(const CString &s);
  CString(LPCSTR psz);
  CString(LPCSTR pch, int nLength);
  CString(char ch, int nRepeat = 1);
  ~CString();

  // Counts bytes, including any zero byte inside the text, whereas a reader of the LPCSTR stops at
  // the first one.
  int GetLength() const { return (int)m_s.size(); }
  BOOL IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }
  // The index is not checked. An index equal to the length reads the terminator, and anything
  // beyond is out of bounds.
  char GetAt(int nIndex) const { return m_s[(size_t)nIndex]; }
  char operator[](int nIndex) const { return m_s[(size_t)nIndex]; }
  void SetAt(int nIndex, char ch) { m_s[(size_t)nIndex] = ch; }
  // The pointer goes into this string's own storage and is valid only until the string is changed
  // or destroyed. Do not keep the pointer obtained from a temporary.
  operator LPCSTR() const { return m_s.c_str(); }
  LPCSTR GetString() const { return m_s.c_str(); }

  const CString &operator=(const CString &s);
  const CString &operator=(LPCSTR psz);
  const CString &operator=(char ch);
  const CString &operator+=(const CString &s);
  const CString &operator+=(LPCSTR psz);
  const CString &operator+=(char ch);
  friend TOLVEN_EXPORT CString operator+(const CString &a, const CString &b);
  friend TOLVEN_EXPORT CString operator+(const CString &a, LPCSTR b);
  friend TOLVEN_EXPORT CString operator+(LPCSTR a, const CString &b);
  friend TOLVEN_EXPORT CString operator+(const CString &a, char b);

  // Byte-wise comparison as strcmp; CompareNoCase folds ASCII case; Collate as Compare.
  int Compare(LPCSTR psz) const;
  int CompareNoCase(LPCSTR psz) const;
  int Collate(LPCSTR psz) const { return Compare(psz); }

  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  CString SpanIncluding(LPCSTR lpszCharSet) const;
  CString SpanExcluding(LPCSTR lpszCharSet) const;

  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  int Replace(char chOld, char chNew);
  int Replace(LPCSTR lpszOld, LPCSTR lpszNew);
  int Remove(char ch);
  int Insert(int nIndex, char ch);
  int Insert(int nIndex, LPCSTR psz);
  int Delete(int nIndex, int nCount = 1);

  // White space is blank, tab, newline, carriage return, vertical tab and form feed.
  void TrimRight();
  void TrimRight(char chTarget);
  void TrimRight(LPCSTR lpszTargets);
  void TrimLeft();
  void TrimLeft(char chTarget);
  void TrimLeft(LPCSTR lpszTargets);
  void Trim() {
    TrimRight();
    TrimLeft();
  }

  int Find(char ch) const { return Find(ch, 0); }
  int Find(char ch, int nStart) const;
  int Find(LPCSTR lpszSub) const { return Find(lpszSub, 0); }
  int Find(LPCSTR lpszSub, int nStart) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCSTR lpszCharSet) const;

  // The attribute counts the hidden this as argument 1, so the format is 2 and the values start at
  // 3. Pass a CString for %s as (LPCSTR)s or GetString(), because the conversion operator is not
  // applied to variable arguments.
  void Format(LPCSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(LPCSTR lpszFormat, va_list argList);
  // Loads string nID through the resource search chain; FALSE (and empty) when missing.
  BOOL LoadString(UINT nID);

  // Direct access: the buffer holds at least nMinBufLength characters and a terminator.
  LPSTR GetBuffer(int nMinBufLength);
  // Has to follow writing through GetBuffer, so that the length matches the new text. With -1 the
  // length is taken up to the first zero byte, so text containing zero bytes needs an explicit
  // length.
  void ReleaseBuffer(int nNewLength = -1);
  LPSTR GetBufferSetLength(int nNewLength);
  void FreeExtra() { m_s.shrink_to_fit(); }

  const std::string &str() const { return m_s; }

 private:
  std::string m_s;
};

// Compare takes just a C string, so the comparison ends at the first zero byte even between two
// CStrings: strings holding "a\0b" and "a" are equal although their lengths are 3 and 1.
inline bool operator==(const CString &a, const CString &b) { return a.Compare(b) == 0; }
inline bool operator==(const CString &a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString &b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString &a, const CString &b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString &a, LPCSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCSTR a, const CString &b) { return b.Compare(a) != 0; }
// Orders by byte values, so upper-case ASCII letters sort before lower-case ones. It agrees with
// the equality above, which lets a CString be a key in ordered containers.
inline bool operator<(const CString &a, const CString &b) { return a.Compare(b) < 0; }
inline bool operator<(const CString &a, LPCSTR b) { return a.Compare(b) < 0; }
inline bool operator>(const CString &a, const CString &b) { return a.Compare(b) > 0; }
inline bool operator<=(const CString &a, const CString &b) { return a.Compare(b) <= 0; }
inline bool operator>=(const CString &a, const CString &b) { return a.Compare(b) >= 0; }

// Sets a window's text only when it differs, so that unchanged controls do not flicker.
TOLVEN_EXPORT void AFXAPI AfxSetWindowText(HWND hWndCtrl, LPCSTR lpszNew);

// ---- pointer arrays ----
template <class T>
class CArrayOfPointers_ {
 public:
  int GetSize() const { return (int)m_v.size(); }
  int GetCount() const { return (int)m_v.size(); }
  BOOL IsEmpty() const { return m_v.empty(); }
  // -1 for an empty array, so a loop that runs while i <= GetUpperBound() does nothing.
  int GetUpperBound() const { return (int)m_v.size() - 1; }
  // New slots are null and a negative size counts as 0. Shrinking drops the pointers without
  // deleting the objects. nGrowBy is accepted for callers but has no effect.
  void SetSize(int nNewSize, int nGrowBy = -1) {
    (void)nGrowBy;
    m_v.resize((size_t)(nNewSize < 0 ? 0 : nNewSize), nullptr);
  }
  void FreeExtra() { m_v.shrink_to_fit(); }
  void RemoveAll() { m_v.clear(); }
  T GetAt(int i) const {
    assert(i >= 0 && i < GetSize());
    return m_v[(size_t)i];
  }
  void SetAt(int i, T p) {
    assert(i >= 0 && i < GetSize());
    m_v[(size_t)i] = p;
  }
  // The reference goes into the vector's storage, so adding, inserting or resizing can leave it
  // dangling.
  T &ElementAt(int i) {
    assert(i >= 0 && i < GetSize());
    return m_v[(size_t)i];
  }
  T *GetData() { return m_v.data(); }
  const T *GetData() const { return m_v.data(); }
  // Grows to fit: setting index 5 in an array of 2 makes the size 6 with null in slots 2 to 4. The
  // index must not be negative.
  void SetAtGrow(int i, T p) {
    if (i >= GetSize()) SetSize(i + 1);
    m_v[(size_t)i] = p;
  }
  int Add(T p) {
    m_v.push_back(p);
    return (int)m_v.size() - 1;
  }
  // Returns the index of the first added element, which is the old size. Only pointers are copied,
  // so both arrays then refer to the same objects.
  int Append(const CArrayOfPointers_ &src) {
    int n = GetSize();
    m_v.insert(m_v.end(), src.m_v.begin(), src.m_v.end());
    return n;
  }
  void Copy(const CArrayOfPointers_ &src) { m_v = src.m_v; }
  T operator[](int i) const { return GetAt(i); }
  T &operator[](int i) { return ElementAt(i); }
  // An index past the end first fills the gap with nulls: inserting one pointer at 5 in an array
  // of 2 gives 5 slots, then 6. Later elements move up by nCount.
  void InsertAt(int i, T p, int nCount = 1) {
    assert(i >= 0 && nCount >= 0);
    if (i > GetSize()) SetSize(i);
    m_v.insert(m_v.begin() + i, (size_t)nCount, p);
  }
  // The range must lie inside the array: with 5 elements, i = 3 and nCount = 2 just fits. The
  // objects are not deleted, so an owner deletes them first.
  void RemoveAt(int i, int nCount = 1) {
    assert(i >= 0 && nCount >= 0 && i + nCount <= GetSize());
    m_v.erase(m_v.begin() + i, m_v.begin() + i + nCount);
  }

 private:
  // Holds plain pointers without owning them; destroying the array leaves the objects alive.
  std::vector<T> m_v;
};

class TOLVEN_EXPORT CPtrArray : public CObject, public CArrayOfPointers_<void *> {
  DECLARE_DYNAMIC(CPtrArray)
 public:
  CPtrArray();
  ~CPtrArray() override;
};

class TOLVEN_EXPORT CObArray : public CObject, public CArrayOfPointers_<CObject *> {
  DECLARE_DYNAMIC(CObArray)
 public:
  CObArray();
  ~CObArray() override;
};

// Adds casts over an untyped array; it stores nothing itself. Methods it does not redefine, such
// as GetSize and RemoveAt, are those of the base.
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
 public:
  TYPE GetAt(int i) const { return (TYPE)BASE_CLASS::GetAt(i); }
  // Treats the stored pointer itself as a TYPE without adjusting it. TYPE must therefore be a
  // pointer whose value is the same as the base pointer's, which for CObArray means a class with
  // CObject at its very start.
  TYPE &ElementAt(int i) { return (TYPE &)BASE_CLASS::ElementAt(i); }
  void SetAt(int i, TYPE p) { BASE_CLASS::SetAt(i, p); }
  void SetAtGrow(int i, TYPE p) { BASE_CLASS::SetAtGrow(i, p); }
  int Add(TYPE p) { return BASE_CLASS::Add(p); }
  void InsertAt(int i, TYPE p, int nCount = 1) { BASE_CLASS::InsertAt(i, p, nCount); }
  TYPE operator[](int i) const { return GetAt(i); }
  // Chosen for every array that is not const, even for a plain read, so the rule of ElementAt
  // applies there too.
  TYPE &operator[](int i) { return ElementAt(i); }
};

class TOLVEN_EXPORT CStringArray : public CObject {
  DECLARE_DYNAMIC(CStringArray)
 public:
  CStringArray();
  ~CStringArray() override;
  int GetSize() const { return (int)m_v.size(); }
  int GetUpperBound() const { return (int)m_v.size() - 1; }
  void SetSize(int n) { m_v.resize((size_t)(n < 0 ? 0 : n)); }
  void RemoveAll() { m_v.clear(); }
  // No range check here, unlike in the pointer arrays; the caller must keep i below GetSize().
  const CString &GetAt(int i) const { return m_v[(size_t)i]; }
  void SetAt(int i, LPCSTR s) { m_v[(size_t)i] = s; }
  CString &ElementAt(int i) { return m_v[(size_t)i]; }
  int Add(LPCSTR s) {
    m_v.emplace_back(s);
    return (int)m_v.size() - 1;
  }
  // Accepts i up to GetSize() and does not fill a gap as the pointer arrays do. The text is copied
  // before the elements move, so s may point into this array.
  void InsertAt(int i, LPCSTR s) { m_v.insert(m_v.begin() + i, CString(s)); }
  void RemoveAt(int i, int nCount = 1) { m_v.erase(m_v.begin() + i, m_v.begin() + i + nCount); }
  const CString &operator[](int i) const { return m_v[(size_t)i]; }
  CString &operator[](int i) { return m_v[(size_t)i]; }

 private:
  std::vector<CString> m_v;
};

// ---- exceptions: thrown as pointers, released with Delete ----
class TOLVEN_EXPORT CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  CException();
  explicit CException(BOOL bAutoDelete);
  ~CException() override;
  void Delete();
  virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT *pnHelpContext = nullptr);
  // Shows the error message in a message box; returns the box's answer.
  virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);
  // Tells Delete whether to free the object; an exception that was not allocated with new must
  // have it off.
  BOOL m_bAutoDelete;
};

class TOLVEN_EXPORT CNotSupportedException : public CException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  CNotSupportedException();
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT *pnHelpContext = nullptr) override;
};

class TOLVEN_EXPORT CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  CMemoryException();
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT *pnHelpContext = nullptr) override;
};

// Thrown by data exchange after it has told the user what is wrong.
class TOLVEN_EXPORT CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
 public:
  CUserException();
};

[[noreturn]] TOLVEN_EXPORT void AFXAPI AfxThrowNotSupportedException();
[[noreturn]] TOLVEN_EXPORT void AFXAPI AfxThrowMemoryException();
[[noreturn]] TOLVEN_EXPORT void AFXAPI AfxThrowUserException();

#define TRY try
// Catches pointers, and a pointer to a derived exception matches its base, so the more derived
// class has to come first. END_CATCH expands to nothing, so the handler itself must call Delete on
// an exception it does not pass on.
#define CATCH(class_name, e) catch (class_name * e)
#define AND_CATCH(class_name, e) catch (class_name * e)
#define END_CATCH
// Takes CException pointers only; exceptions of the standard library pass through.
#define CATCH_ALL(e) catch (CException * e)
#define AND_CATCH_ALL(e) catch (CException * e)
#define END_CATCH_ALL
#define THROW(e) throw e
// Passes on the same pointer, so the handler must not have deleted it.
#define THROW_LAST() throw

// ---- geometry ----
class CSize : public tagSIZE {
 public:
  CSize() { cx = cy = 0; }
  CSize(int x, int y) {
    cx = x;
    cy = y;
  }
  CSize(SIZE s) {
    cx = s.cx;
    cy = s.cy;
  }
  bool operator==(const CSize &o) const { return cx == o.cx && cy == o.cy; }
  bool operator!=(const CSize &o) const { return !(*this == o); }
};

class CPoint : public tagPOINT {
 public:
  CPoint() { x = y = 0; }
  CPoint(int ix, int iy) {
    x = ix;
    y = iy;
  }
  CPoint(POINT p) {
    x = p.x;
    y = p.y;
  }
  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  bool operator==(const CPoint &o) const { return x == o.x && y == o.y; }
  bool operator!=(const CPoint &o) const { return !(*this == o); }
  CPoint operator+(const CSize &s) const { return CPoint(x + s.cx, y + s.cy); }
  // Lets a point be given directly to functions such as ClientToScreen, which then change it in
  // place.
  operator LPPOINT() { return this; }
};

class CRect : public tagRECT {
 public:
  CRect() { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  CRect(const RECT &r) {
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
  }
  CRect(POINT pt, SIZE sz) {
    left = pt.x;
    top = pt.y;
    right = pt.x + sz.cx;
    bottom = pt.y + sz.cy;
  }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division rounds toward zero: 0 and 5 give 2, while -5 and 0 give -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  // Also true for a rectangle whose edges are reversed. IsRectNull asks for four zero edges, so
  // (5, 5, 5, 9) is empty but not null.
  BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  // The right and bottom edges lie outside: (0, 0, 10, 10) contains (9, 9) but not (10, 10).
  // Adjacent rectangles therefore share no point.
  BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  void SetRectEmpty() { left = top = right = bottom = 0; }
  void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  // Moves each edge, so the width grows by twice dx: (10, 10, 20, 20) by 2 and 3 becomes (8, 7,
  // 22, 23). Large negative values can reverse the edges.
  void InflateRect(int dx, int dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
  }
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  bool operator==(const RECT &o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const RECT &o) const { return !(*this == o); }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
};

#endif
