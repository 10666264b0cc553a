// CString: a byte string with the framework's operations (formatting, trimming, searching,
// comparison and direct buffer access).
#include <afx/afx.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

// The set that TrimLeft() and TrimRight() strip when the caller names none.
static const char kWhite[] = " \t\n\r\v\f";

CString::CString() = default;
CString::CString(const CString &s) : m_s(s.m_s) {}
// A pointer value that passes IS_INTRESOURCE is a resource id and not an address, so it must be
// tested before anything reads through it. Null leaves the string empty.
CString::CString(LPCSTR psz) {
  if (psz && !IS_INTRESOURCE(psz))
    m_s = psz;
  else if (psz)
    LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psz)));
}
// A null pointer gives an empty string whatever the length, and a negative length counts as 0.
// Exactly nLength bytes are copied, zero bytes included.
CString::CString(LPCSTR pch, int nLength)
    : m_s(pch ? std::string(pch, static_cast<size_t>(std::max(nLength, 0))) : std::string()) {}
CString::CString(char ch, int nRepeat) : m_s(static_cast<size_t>(std::max(nRepeat, 0)), ch) {}
CString::~CString() = default;

const CString &CString::operator=(const CString &s) {
  m_s = s.m_s;
  return *this;
}
const CString &CString::operator=(LPCSTR psz) {
  m_s = psz ? psz : "";
  return *this;
}
const CString &CString::operator=(char ch) {
  m_s.assign(1, ch);
  return *this;
}
const CString &CString::operator+=(const CString &s) {
  m_s += s.m_s;
  return *this;
}
const CString &CString::operator+=(LPCSTR psz) {
  if (psz) m_s += psz;
  return *this;
}
const CString &CString::operator+=(char ch) {
  m_s += ch;
  return *this;
}
CString operator+(const CString &a, const CString &b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString &a, LPCSTR b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(LPCSTR a, const CString &b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString &a, char b) {
  CString r(a);
  r += b;
  return r;
}

// Null compares like an empty string. The comparison ends at the first zero byte, so text stored
// after one doesn't count.
int CString::Compare(LPCSTR psz) const { return std::strcmp(m_s.c_str(), psz ? psz : ""); }
int CString::CompareNoCase(LPCSTR psz) const { return strcasecmp(m_s.c_str(), psz ? psz : ""); }

// Starting past the end makes the count negative, which the other overload turns into 0: with
// length 5 and nFirst 7 it passes -2 and gets an empty string.
CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength() - std::max(nFirst, 0)); }
// nFirst is clamped first because the limit for nCount depends on it. Mid(3, 10) on "abcde" cuts
// the count to 2 and returns "de".
CString CString::Mid(int nFirst, int nCount) const {
  nFirst = std::clamp(nFirst, 0, GetLength());
  nCount = std::clamp(nCount, 0, GetLength() - nFirst);
  return CString(m_s.data() + nFirst, nCount);
}
CString CString::Left(int nCount) const { return Mid(0, nCount); }
CString CString::Right(int nCount) const {
  nCount = std::clamp(nCount, 0, GetLength());
  return Mid(GetLength() - nCount, nCount);
}
// strspn gives the length of the leading run made of set characters, so "aab1" with the set "ab"
// gives "aab".
CString CString::SpanIncluding(LPCSTR set) const {
  return Left(static_cast<int>(std::strspn(m_s.c_str(), set)));
}
CString CString::SpanExcluding(LPCSTR set) const {
  return Left(static_cast<int>(std::strcspn(m_s.c_str(), set)));
}

void CString::MakeUpper() {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 become where char is signed.
  for (char &c : m_s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
void CString::MakeLower() {
  for (char &c : m_s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
void CString::MakeReverse() { std::reverse(m_s.begin(), m_s.end()); }

int CString::Replace(char chOld, char chNew) {
  int n = 0;
  for (char &c : m_s)
    if (c == chOld) {
      c = chNew;
      ++n;
    }
  return n;
}

// The result is built apart from m_s, so inserted text is never searched again: replacing "a" with
// "aa" in "aba" gives "aabaa" and returns 2. A null replacement deletes the matches.
int CString::Replace(LPCSTR lpszOld, LPCSTR lpszNew) {
  // An empty search text would match at every position without moving pos on, and the loop would
  // not end.
  if (!lpszOld || !*lpszOld) return 0;
  std::string from(lpszOld), to(lpszNew ? lpszNew : ""), out;
  int n = 0;
  size_t pos = 0, hit;
  while ((hit = m_s.find(from, pos)) != std::string::npos) {
    out.append(m_s, pos, hit - pos).append(to);
    pos = hit + from.size();
    ++n;
  }
  // Adds the tail after the last match. With no match m_s stays untouched.
  if (n) m_s = out.append(m_s, pos, std::string::npos);
  return n;
}

int CString::Remove(char ch) {
  size_t before = m_s.size();
  m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
  return static_cast<int>(before - m_s.size());
}

// A negative index inserts at the front and one past the end appends; both overloads return the
// new length.
int CString::Insert(int nIndex, char ch) {
  m_s.insert(static_cast<size_t>(std::clamp(nIndex, 0, GetLength())), 1, ch);
  return GetLength();
}
int CString::Insert(int nIndex, LPCSTR psz) {
  if (psz) m_s.insert(static_cast<size_t>(std::clamp(nIndex, 0, GetLength())), psz);
  return GetLength();
}
// An index outside the string deletes nothing. A count that runs past the end is cut short by
// erase.
int CString::Delete(int nIndex, int nCount) {
  if (nIndex >= 0 && nIndex < GetLength() && nCount > 0)
    m_s.erase(static_cast<size_t>(nIndex), static_cast<size_t>(nCount));
  return GetLength();
}

void CString::TrimRight() { TrimRight(kWhite); }
void CString::TrimRight(char ch) {
  while (!m_s.empty() && m_s.back() == ch) m_s.pop_back();
}
// If the whole string is in the set nothing is found, and erasing from 0 empties it. For "ab  "
// the last kept index is 1, so the erase starts at 2.
void CString::TrimRight(LPCSTR set) {
  size_t end = m_s.find_last_not_of(set);
  m_s.erase(end == std::string::npos ? 0 : end + 1);
}
void CString::TrimLeft() { TrimLeft(kWhite); }
void CString::TrimLeft(char ch) {
  m_s.erase(
      0, m_s.find_first_not_of(ch) == std::string::npos ? m_s.size() : m_s.find_first_not_of(ch));
}
void CString::TrimLeft(LPCSTR set) {
  size_t start = m_s.find_first_not_of(set);
  m_s.erase(0, start == std::string::npos ? m_s.size() : start);
}

int CString::Find(char ch, int nStart) const {
  if (nStart < 0 || nStart >= GetLength()) return -1;
  size_t p = m_s.find(ch, static_cast<size_t>(nStart));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}
// A start equal to the length is let through, unlike in the character search, so Find("", 3) on
// "abc" returns 3.
int CString::Find(LPCSTR sub, int nStart) const {
  if (!sub || nStart < 0 || nStart > GetLength()) return -1;
  size_t p = m_s.find(sub, static_cast<size_t>(nStart));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}
int CString::ReverseFind(char ch) const {
  size_t p = m_s.rfind(ch);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}
int CString::FindOneOf(LPCSTR set) const {
  size_t p = m_s.find_first_of(set ? set : "");
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

void CString::Format(LPCSTR lpszFormat, ...) {
  va_list ap;
  va_start(ap, lpszFormat);
  FormatV(lpszFormat, ap);
  va_end(ap);
}

// Formats twice, first to measure and then to write. The result goes into a separate string, so
// arguments that point into this string's own text stay valid until the swap.
void CString::FormatV(LPCSTR lpszFormat, va_list argList) {
  va_list copy;
  // A va_list can't be walked twice, so the measuring pass uses a copy.
  va_copy(copy, argList);
  int n = std::vsnprintf(nullptr, 0, lpszFormat, copy);
  va_end(copy);
  if (n < 0) {
    m_s.clear();
    return;
  }
  // vsnprintf also writes a terminating zero, which needs the extra byte; the resize below drops
  // it.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), lpszFormat, argList);
  out.resize(static_cast<size_t>(n));
  m_s.swap(out);
}

BOOL CString::LoadString(UINT nID) {
  char buf[4096];
  int n = AfxLoadString(nID, buf, sizeof buf);
  m_s.assign(buf, static_cast<size_t>(std::max(n, 0)));
  return n > 0;
}

// Grows the string but never shrinks it, and its length stays at the larger size until
// ReleaseBuffer is called. With "abc", GetBuffer(100) makes the length 100; after the caller
// writes "hello", ReleaseBuffer(-1) makes it 5. Any later change to the string may invalidate the
// pointer.
LPSTR CString::GetBuffer(int nMinBufLength) {
  if (nMinBufLength > GetLength()) m_s.resize(static_cast<size_t>(nMinBufLength));
  return m_s.data();
}
// A negative length means up to the first zero byte. The string can only get shorter here.
void CString::ReleaseBuffer(int nNewLength) {
  if (nNewLength < 0) nNewLength = static_cast<int>(std::strlen(m_s.c_str()));
  m_s.resize(static_cast<size_t>(std::min(nNewLength, GetLength())));
}
LPSTR CString::GetBufferSetLength(int nNewLength) {
  m_s.resize(static_cast<size_t>(std::max(nNewLength, 0)));
  return m_s.data();
}

// The current text is read first, so a control that already shows the new text gets no
// SetWindowTextA call. Null compares as empty.
void AFXAPI AfxSetWindowText(HWND hWndCtrl, LPCSTR lpszNew) {
  int n = ::GetWindowTextLengthA(hWndCtrl);
  std::string old(static_cast<size_t>(n) + 1, '\0');
  ::GetWindowTextA(hWndCtrl, old.data(), n + 1);
  old.resize(static_cast<size_t>(n));
  if (old != (lpszNew ? lpszNew : "")) ::SetWindowTextA(hWndCtrl, lpszNew);
}
