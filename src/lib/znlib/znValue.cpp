// Typed values: the classes (operations shared by a family of value types) and the
// predefined descriptors.  Parsing reads text into znVTLastValue and raises a numbered
// error of the library's catalogue when the text is not acceptable.
#include "znlib/znValue.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "win32/crt.h"
#include "znlib/znAdir.h"
#include "znlib/znCvt.h"
#include "znlib/znErr.h"
#include "znlib/znFmt.h"
#include "znlib/znMem.h"
#include "znlib/znMemFl.h"
#include "znlib/znMsg.h"
#include "znlib/znPath.h"
#include "znlib/znSprintf.h"
#include "znlib/znStr.h"

// Turns text into typed values and back, and copies and releases those values through one set of
// generic calls. A descriptor names a class and carries a data record; the calls at the end look
// up the class and hand that data to its functions, so one class serves many ranges, name lists or
// file checks. A value is either held in the word itself or is a pointer to storage that the class
// manages. Parsers test first and store the result in the shared znVTLastValue last, so text they
// refuse leaves the earlier value in place.
znValueT znVTLastValue = 0;

namespace {

// Looks the number up in the library's own message file and does not come back. Parsers therefore
// go straight on after a failed test, without a return or an else, and anything allocated must be
// freed before the call.
[[noreturn]] void Raise(int32_t number, ...) {
  znMsgFileT *lib = znMsgLibFile();
  va_list args;
  va_start(args, number);
  znErrRaiseMsgVa(ZN_ERR_DATA, nullptr, lib, number, args);
}

// Stores the value without copying it or adding a reference. For pointer values, znVTLastValue and
// the caller share one object, and releasing it leaves the global pointing at freed memory.
znValueT SetLast(znValueT v) {
  znVTLastValue = v;
  return v;
}

template <class T>
T *DataOf(void *data) {
  return static_cast<T *>(data);
}

// Suits descriptors whose data is a single heap block. The static data records further down must
// never get here.
void FreeData(znValueTypeT *type) {
  znMemFree(type->data);
  type->data = nullptr;
}

void Nothing(znValueT, void *) {}
znValueT SameValue(znValueT v, void *) { return v; }

// --- integers --------------------------------------------------------------------------

znValueT IntParse(char *text, void *data) {
  // Whole numbers are read as doubles, so "3.9" is accepted and becomes 3. The range is tested
  // before the fraction is cut off: with a minimum of 1, "0.5" is refused rather than turned into
  // 0.
  const auto *range = DataOf<znVTIntDataT>(data);
  char *end;
  const double v = znCvtStrtod(text, &end);
  if (*end) Raise(1400, text);
  // NaN compares false with both bounds and would slip through the range test, so it is asked for
  // by name.
  if (std::isnan(v) || v < range->min || v > range->max) Raise(1401, text, range->min, range->max);
  return SetLast(static_cast<znValueT>(static_cast<long>(std::trunc(v))));
}

int IntPrint(znValueT v, void *, znVTWriterT writer, void *wdata) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(v));
  return writer(wdata, text);
}

// The 64-bit number lives in its own small block and the value is the pointer to it. Int64Release
// must give back the same size that is allocated here.
znValueT NewInt64(int64_t v) {
  auto *p = static_cast<int64_t *>(znMemFlAlloc(sizeof(int64_t), "znInt64T"));
  *p = v;
  return reinterpret_cast<znValueT>(p);
}

// Whether the decimal number read from TEXT up to END lies outside the 64-bit range (the
// reader itself wraps such numbers into the range).
bool BeyondInt64(const char *text, const char *end) {
  const char *p = text;
  while (p < end && !std::isdigit(static_cast<unsigned char>(*p)) && *p != '-') ++p;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  // The negative side reaches one further than the positive side: 9223372036854775808 against
  // 9223372036854775807.
  const uint64_t limit = negative ? uint64_t{1} << 63 : INT64_MAX;
  uint64_t magnitude = 0;
  for (; p < end && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    const auto digit = static_cast<uint64_t>(*p - '0');
    // Testing before multiplying keeps the magnitude itself from overflowing. For
    // 9223372036854775808, the last step has magnitude 922337203685477580 and digit 8. Without a
    // sign the bound is (limit - 8) / 10 = 922337203685477579, so the number is out of range; with
    // a minus sign it is 922337203685477580, so it fits.
    if (magnitude > (limit - digit) / 10) return true;
    magnitude = magnitude * 10 + digit;
  }
  return false;
}

znValueT Int64Parse(char *text, void *data) {
  const auto *range = DataOf<znVTInt64DataT>(data);
  const char *end;
  const int64_t v = znStrToInt64(text, &end, 10);
  if (*end) Raise(1400, text);
  // BeyondInt64 has to be asked as well, because a wrapped number can land inside the range and
  // would then pass the two comparisons.
  if (BeyondInt64(text, end) || v < range->min || v > range->max) {
    // Each bound gets its own string, so the message does not depend on whether the converter
    // reuses its result buffer.
    const std::string lo = znInt64ToText(range->min, 10);
    const std::string hi = znInt64ToText(range->max, 10);
    Raise(1420, text, lo.c_str(), hi.c_str());
  }
  return SetLast(NewInt64(v));
}

int Int64Print(znValueT v, void *, znVTWriterT writer, void *wdata) {
  return writer(wdata, znInt64ToText(*reinterpret_cast<int64_t *>(v), 10));
}

void Int64Release(znValueT v, void *) { znMemFlFree(reinterpret_cast<void *>(v), sizeof(int64_t)); }
znValueT Int64Copy(znValueT v, void *) { return NewInt64(*reinterpret_cast<int64_t *>(v)); }

// --- floating point --------------------------------------------------------------------

znValueT NewDouble(double v) {
  auto *p = static_cast<double *>(znMemFlAlloc(sizeof(double), "Double"));
  *p = v;
  return reinterpret_cast<znValueT>(p);
}

znValueT FloatParse(char *text, void *data) {
  const auto *range = DataOf<znVTFloatDataT>(data);
  // Empty text needs its own test: the check on *end looks only for leftover characters, and empty
  // text has none.
  if (!text[0]) Raise(1402, text);
  char *end;
  const double v = znCvtStrtod(text, &end);
  if (*end) Raise(1402, text);
  // The widest limits in use are the largest finite doubles, so an infinity fails this test too.
  if (std::isnan(v) || v < range->min || v > range->max) Raise(1403, text, range->min, range->max);
  return SetLast(NewDouble(v));
}

int FloatPrint(znValueT v, void *, znVTWriterT writer, void *wdata) {
  return writer(wdata, znCvtDtostr(*reinterpret_cast<double *>(v), ZN_CVT_AUTO, 6, 0));
}

void FloatRelease(znValueT v, void *) { znMemFlFree(reinterpret_cast<void *>(v), sizeof(double)); }
znValueT FloatCopy(znValueT v, void *) { return NewDouble(*reinterpret_cast<double *>(v)); }

// --- strings and file names ------------------------------------------------------------

znValueT StringParse(char *text, void *data) {
  // The validator runs on the caller's buffer and may rewrite it, as Upper and Lower do. It has to
  // come before the duplication, so that the stored string has the changed letters.
  const auto *d = DataOf<znVTStringDataT>(data);
  if (d->validate && !d->validate(text)) Raise(1408, d->name, text);
  return SetLast(reinterpret_cast<znValueT>(znStrDup(text)));
}

int StringPrint(znValueT v, void *, znVTWriterT writer, void *wdata) {
  return writer(wdata, reinterpret_cast<const char *>(v));
}

void StringRelease(znValueT v, void *) { znStrFree(reinterpret_cast<char *>(v)); }
znValueT StringCopy(znValueT v, void *) {
  return reinterpret_cast<znValueT>(znStrDup(reinterpret_cast<const char *>(v)));
}

// A name part or extension: 1 to 255 letters, digits and a few marks; no blanks, no dots.
bool ValidComponent(const char *s) {
  const size_t n = std::strlen(s);
  if (n < 1 || n > 255) return false;
  // The loop stops at the terminator, which matters because strchr would find a zero byte in any
  // set. The cast keeps characters above 127 from reaching isalnum as negative numbers.
  for (; *s; ++s)
    if (!std::isalnum(static_cast<unsigned char>(*s)) && !std::strchr("!#$%&'()-@^_`~", *s))
      return false;
  return true;
}

// The stored value is the normalized path, not the text as typed, and the validator sees that same
// path. Error messages quote the typed text.
znValueT FileParse(char *text, void *data) {
  const auto *d = DataOf<znVTFileDataT>(data);
  const size_t n = std::strlen(text);
  // The length limit guarantees that the copy with its terminator fits into path and leaves one
  // byte spare.
  if (n == 0 || n > ZN_PATH_BUF - 2) Raise(1415, text);
  char path[ZN_PATH_BUF], name[ZN_PATH_BUF], ext[ZN_PATH_BUF];
  std::memcpy(path, text, n + 1);
  if (znPathNormalize(path) != ZN_PATH_OK ||
      znPathSplit(path, nullptr, nullptr, name, ext) != ZN_PATH_OK || !ValidComponent(name) ||
      (ext[0] && !ValidComponent(ext)))
    Raise(1415, text);
  if (d->validate && !d->validate(path)) {
    // A number of -1 selects the general message, which names the descriptor; other numbers are
    // messages that need only the text.
    if (d->number == -1) Raise(1408, d->name, text);
    Raise(d->number, text);
  }
  return SetLast(reinterpret_cast<znValueT>(znStrDup(path)));
}

int Always(char *) { return 1; }
// The comma expression changes the text in place and then reports success, so this validator
// converts and never refuses.
int Upper(char *text) { return znStrToUpper(text), 1; }
int Lower(char *text) { return znStrToLower(text), 1; }
int NotEmpty(char *text) { return text[0] != 0; }

int IsDirectory(const char *path) {
  char full[ZN_PATH_BUF];
  int kind = 0;
  return znPathFull(path, full) == ZN_PATH_OK &&
         znPathStat(full, nullptr, nullptr, &kind) == ZN_PATH_OK && kind == ZN_KIND_DIR;
}

// Readability is settled by really opening the file, which also covers permissions. Directories
// are turned away first, so the answer does not depend on how the open treats them.
int Readable(const char *path) {
  int kind = 0;
  if (znPathStat(path, nullptr, nullptr, &kind) == ZN_PATH_OK && kind == ZN_KIND_DIR) return 0;
  FILE *f = tolven_fopen(path, "rb");
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

// Tries the creation for real and removes the empty file again. A path that already exists gives
// 0, even if it could be overwritten.
int Creatable(const char *path) {
  if (znPathStat(path, nullptr, nullptr, nullptr) == ZN_PATH_OK) return 0;
  // Exclusive creation: a file that appears meanwhile is never truncated or removed.
  FILE *f = tolven_fopen(path, "wbx");
  if (!f) return 0;
  // Closing comes first because Windows normally refuses to delete a file that is still open.
  std::fclose(f);
  znFileDelete(path, ZN_KIND_FILE);
  return 1;
}

// The creation test runs only if reading failed, so a readable file is never touched. An existing
// file that cannot be read fails both tests.
int ReadableOrCreatable(const char *path) { return Readable(path) || Creatable(path); }

int DirWritable(const char *path) {
  if (!IsDirectory(path)) return 0;
  char probe[ZN_PATH_BUF];
  znStrCopyN(probe, path, sizeof probe);
  if (znTempName(probe) != ZN_PATH_OK) return 0;
  znFileDelete(probe, ZN_KIND_FILE);
  return 1;
}

// Asks for a writable directory even if the file already exists. A missing file then passes at
// once, while an existing one must not be a directory and must allow writing.
int FileWritable(const char *path) {
  char drive[ZN_PATH_BUF], dir[ZN_PATH_BUF], where[ZN_PATH_BUF];
  if (znPathSplit(path, drive, dir, nullptr, nullptr) != ZN_PATH_OK ||
      znPathJoin(where, drive, dir, nullptr, nullptr) != ZN_PATH_OK)
    return 0;
  const size_t n = std::strlen(where);
  // Drops the trailing backslash, so "C:\data\" becomes "C:\data". "C:\" keeps it, since "C:"
  // alone means the current directory of that drive, and a lone "\" stays as well.
  if (n > 1 && where[n - 1] == '\\' && where[n - 2] != ':') where[n - 1] = 0;
  if (!DirWritable(where)) return 0;
  int kind = 0;
  if (znPathStat(path, nullptr, nullptr, &kind) != ZN_PATH_OK) return 1;
  return kind != ZN_KIND_DIR && _access(path, 2) == 0;
}

// --- enumerations and flag sets --------------------------------------------------------

[[noreturn]] void RaiseNoName(const char *text, const znVTEnumDataT *d) {
  std::string joined;
  for (int32_t i = 0; i < d->count; ++i) {
    if (i) joined += ", ";
    joined += d->names[i];
  }
  Raise(1404, text, znStrCatStatic(joined.c_str(), nullptr));
}

// The index of a name or unique abbreviation, or -1.
int32_t LookupName(const char *word, const char *text, const znVTEnumDataT *d) {
  // Trimming is done on a copy because the word may be the caller's own text, which error messages
  // still quote. The copy is freed before the ambiguity check, as Raise would not return to free
  // it.
  char *trimmedCopy = znStrDup(word);
  const int idx = znStrMatchKeyword(znStrTrim(trimmedCopy), d->names, d->count);
  znStrFree(trimmedCopy);
  if (idx == -2) Raise(1405, text);
  return idx;
}

znValueT EnumParse(char *text, void *data) {
  const auto *d = DataOf<znVTEnumDataT>(data);
  int32_t idx = LookupName(text, text, d);
  // Names go first and a plain index is the fallback. For the No/Yes list, "Yes" and "1" both give
  // 1, while "2" is refused with the list of valid names.
  if (idx < 0) {
    long n = -1;
    if (std::sscanf(text, "%ld", &n) != 1 || n < 0 || n >= d->count) RaiseNoName(text, d);
    idx = static_cast<int32_t>(n);
  }
  return SetLast(idx);
}

int EnumPrint(znValueT v, void *data, znVTWriterT writer, void *wdata) {
  const auto *d = DataOf<znVTEnumDataT>(data);
  // A value outside the list is still printed, between question marks: 7 in a two-name list gives
  // "?7?".
  if (v >= 0 && v < d->count) return writer(wdata, d->names[v]);
  char text[12];
  znSnprintf(text, sizeof text, "?%ld?", static_cast<long>(v));
  return writer(wdata, text);
}

// Frees each name, the array and then the data record, so all of them must be heap blocks. The
// names are reached through the data, which is why it goes last.
void EnumDestroy(znValueTypeT *type) {
  auto *d = DataOf<znVTEnumDataT>(type->data);
  if (d) {
    for (int32_t i = 0; i < d->count; ++i) znStrFree(const_cast<char *>(d->names[i]));
    znMemFree(const_cast<char **>(d->names));
  }
  FreeData(type);
}

// Collects names and numbers into one bit mask, where a name sets the bit of its index. With the
// severity names, "Error + Note" sets bits 0 and 2 and gives 5, as does "Error|4". Text with no
// tokens gives 0.
znValueT FlagsParse(char *text, void *data) {
  const auto *d = DataOf<znVTEnumDataT>(data);
  unsigned long mask = 0;
  char token[100];
  const char *delims = " \t\n\f|+";
  for (const char *p = text; *p;) {
    p += std::strspn(p, delims);
    if (!*p) break;
    const size_t n = std::strcspn(p, delims);
    // The length passed includes the terminator, and a longer token is cut to fit the buffer.
    znStrCopyN(token, p, static_cast<DWORD>(n + 1 < sizeof token ? n + 1 : sizeof token));
    p += n;
    unsigned long number;
    if (std::sscanf(token, "%lu", &number) == 1) {
      mask |= number;
      continue;
    }
    const int32_t idx = LookupName(token, text, d);
    if (idx < 0) RaiseNoName(text, d);
    mask |= 1UL << idx;
  }
  // Numbers can set bits that have no name. With seven names, 128 is refused because 128 >> 7
  // leaves 1.
  if (d->count < 64 && (mask >> d->count) != 0) Raise(1407, text);
  return SetLast(static_cast<znValueT>(mask));
}

// Calls the writer once per piece and returns the number of names written, not the writer's
// result. The separator is one that FlagsParse skips, so 5 prints as "Error + Note" and reads back
// as 5. An empty mask writes nothing.
int FlagsPrint(znValueT v, void *data, znVTWriterT writer, void *wdata) {
  const auto *d = DataOf<znVTEnumDataT>(data);
  const auto mask = static_cast<unsigned long>(v);
  int written = 0;
  for (int32_t i = 0; i < d->count && i < 64; ++i) {
    if (!(mask & (1UL << i))) continue;
    if (written) writer(wdata, " + ");
    writer(wdata, d->names[i]);
    ++written;
  }
  return written;
}

// --- objects that print themselves -----------------------------------------------------

znValueT NoParse(char *, void *) { return SetLast(0); }

int TextObjectPrint(znValueT v, void *data, znVTWriterT writer, void *wdata) {
  return writer(wdata, DataOf<znVTTextObjectDataT>(data)->text(reinterpret_cast<void *>(v)));
}
void TextObjectRelease(znValueT v, void *data) {
  DataOf<znVTTextObjectDataT>(data)->release(reinterpret_cast<void *>(v));
}
znValueT TextObjectCopy(znValueT v, void *data) {
  return reinterpret_cast<znValueT>(
      DataOf<znVTTextObjectDataT>(data)->copy(reinterpret_cast<void *>(v)));
}

int TextRefPrint(znValueT v, void *data, znVTWriterT writer, void *wdata) {
  return writer(wdata, DataOf<znVTTextRefDataT>(data)->text(reinterpret_cast<void *>(v)));
}

znValueT SelfParse(char *text, void *data) {
  const auto *d = DataOf<znVTSelfPrintDataT>(data);
  // The parse function is optional, and without one the result is 0.
  return SetLast(d->parse ? d->parse(text) : 0);
}
int SelfPrint(znValueT v, void *data, znVTWriterT writer, void *wdata) {
  return DataOf<znVTSelfPrintDataT>(data)->print(v, writer, wdata);
}
void SelfRelease(znValueT v, void *data) { DataOf<znVTSelfPrintDataT>(data)->release(v); }
znValueT SelfCopy(znValueT v, void *data) { return DataOf<znVTSelfPrintDataT>(data)->copy(v); }

void NoDestroy(znValueTypeT *) {}

// Error chains as values.
const char *ErrText(void *v) { return znErrGetText(static_cast<znErrT *>(v)); }
// Copying adds a reference to the same chain, so each copy needs its own ErrRelease.
void *ErrCopy(void *v) { return znErrAddRef(static_cast<znErrT *>(v)); }
void ErrRelease(void *v) { znErrRelease(static_cast<znErrT *>(v)); }

// A text reference: the value points to a record whose first field is the text.
const char *FirstField(void *v) { return *static_cast<const char *const *>(v); }

// Type specifications: values are descriptors.
int TypespecPrint(znValueT v, znVTWriterT writer, void *wdata) {
  return writer(wdata, reinterpret_cast<znValueTypeT *>(v)->name);
}
znValueT TypespecCopy(znValueT v) {
  ++reinterpret_cast<znValueTypeT *>(v)->refs;
  return v;
}
void TypespecRelease(znValueT v) {
  auto *type = reinterpret_cast<znValueTypeT *>(v);
  // Only the last reference tears the descriptor down. The class frees the data first, while the
  // descriptor is still intact; then the name and the record go, so both must be heap blocks.
  if (--type->refs > 0) return;
  if (type->cls && type->cls->destroy) type->cls->destroy(type);
  znStrFree(const_cast<char *>(type->name));
  znMemFree(type);
}

// Word lists: arrays of strings ending in a null entry.
constexpr const char *kWordDelims = " \n\t";

znValueT StrArrayParse(char *text) {
  znStrBuf *word = znStrBufCreate(32);
  int32_t count = 0, capacity = 4;
  auto **words = static_cast<char **>(znMemAlloc(capacity * sizeof(char *), "znStrArray"));
  for (const char *p = text; (p = znStrBufReadWord(p, word, kWordDelims));) {
    // Keeps one slot free for the closing null. With capacity 4, three words fit; storing the
    // fourth finds 3 + 1 >= 4 and doubles the array to 8.
    if (count + 1 >= capacity) {
      capacity *= 2;
      words = static_cast<char **>(znMemRealloc(words, capacity * sizeof(char *), "znStrArray"));
    }
    words[count++] = znStrDup(znStrBufText(word));
  }
  words[count] = nullptr;
  znStrBufFree(word);
  return reinterpret_cast<znValueT>(words);
}

int StrArrayPrint(znValueT v, znVTWriterT writer, void *wdata) {
  znStrBuf *out = znStrBufCreate(64);
  auto **words = reinterpret_cast<char **>(v);
  for (int32_t i = 0; words[i]; ++i) {
    if (i) znStrBufAddChar(out, ' ');
    // Gives the quoting the same delimiters that the parser splits on; the two must stay in step.
    znStrBufAddQuoted(words[i], out, ZN_STR_QUOTE_WRAP, kWordDelims);
  }
  const int result = writer(wdata, znStrBufText(out));
  znStrBufFree(out);
  return result;
}

// Makes a deep copy: the array and each word are new, so both lists can be released independently.
znValueT StrArrayCopy(znValueT v) {
  auto **words = reinterpret_cast<char **>(v);
  int32_t n = 0;
  while (words[n]) ++n;
  auto **copy = static_cast<char **>(znMemAlloc((n + 1) * sizeof(char *), "znStrArray"));
  for (int32_t i = 0; i < n; ++i) copy[i] = znStrDup(words[i]);
  copy[n] = nullptr;
  return reinterpret_cast<znValueT>(copy);
}

void StrArrayRelease(znValueT v) {
  auto **words = reinterpret_cast<char **>(v);
  if (!words) return;
  for (int32_t i = 0; words[i]; ++i) znStrFree(words[i]);
  znMemFree(words);
}

// Byte blocks: reference-counted records.
znValueT ByteBlockParse(char *text) {
  auto *b = static_cast<znByteBlockT *>(znMemFlAlloc(sizeof(znByteBlockT), "znByteBlockID"));
  b->size = static_cast<int32_t>(std::strlen(text));
  // Empty text still gets a one-byte block, so the data pointer never comes from a request for
  // zero bytes. The terminator is not stored, and readers must go by size.
  b->data = static_cast<unsigned char *>(znMemAlloc(b->size ? b->size : 1, "znByteBlock"));
  std::memcpy(b->data, text, b->size);
  b->refs = 1;
  return reinterpret_cast<znValueT>(b);
}

int ByteBlockPrint(znValueT v, znVTWriterT writer, void *wdata) {
  const auto *b = reinterpret_cast<const znByteBlockT *>(v);
  char preview[33];
  // Up to 32 bytes are shown in full, longer blocks only by their first 20. A zero byte ends the
  // preview early, since the text is printed as a string.
  const int32_t shown = b->size <= 32 ? b->size : 20;
  int32_t n = 0;
  while (n < shown && b->data[n]) {
    preview[n] = static_cast<char>(b->data[n]);
    ++n;
  }
  preview[n] = 0;
  char text[80];
  znSnprintf(text, sizeof text, "%d bytes: %s...", static_cast<int>(b->size), preview);
  return writer(wdata, text);
}

// All copies share one block, so a change to the bytes through one of them shows in the others.
znValueT ByteBlockCopy(znValueT v) {
  ++reinterpret_cast<znByteBlockT *>(v)->refs;
  return v;
}

void ByteBlockRelease(znValueT v) {
  auto *b = reinterpret_cast<znByteBlockT *>(v);
  if (--b->refs > 0) return;
  znMemFree(b->data);
  znMemFlFree(b, sizeof(znByteBlockT));
}

// --- data of the predefined descriptors ------------------------------------------------

znVTIntDataT intData = {-2147483647, 2147483647};
znVTIntDataT positiveIntData = {1, 2147483647};
znVTIntDataT unsignedIntData = {0, 2147483647};
znVTIntDataT charData = {0, 1023};
znVTInt64DataT int64Data = {INT64_MIN, INT64_MAX};
znVTFloatDataT floatData = {-1.7976931348623157e308, 1.7976931348623157e308};
// Zero is within this range, whereas positiveIntData starts at 1.
znVTFloatDataT positiveFloatData = {0, 1.7976931348623157e308};

znVTStringDataT stringData = {Always, "znStringVT"};
znVTStringDataT stringUpperData = {Upper, "znStringUpperVT"};
znVTStringDataT stringLowerData = {Lower, "znStringLowerVT"};
// This record and the next two accept the same text as stringData; within this code only the name
// in the record differs.
znVTStringDataT stringRestData = {Always, "znStringRestOfLineVT"};
znVTStringDataT stringRest1Data = {Always, "znStringRestOfLine1VT"};
znVTStringDataT stringConstData = {Always, "znStringConstVT"};
znVTStringDataT stringNotEmptyData = {NotEmpty, "znStringNotEmptyVT"};

int AnyPath(const char *) { return 1; }
znVTFileDataT fileNameData = {AnyPath, "znFileNameVT", 1415};
znVTFileDataT fileReadData = {Readable, "znFileReadVT", 1414};
znVTFileDataT fileWriteData = {FileWritable, "znFileWriteVT", 1416};
znVTFileDataT fileReadWriteData = {ReadableOrCreatable, "znFileReadWriteVT", 1417};
znVTFileDataT dirData = {IsDirectory, "znDirVT", 1418};
znVTFileDataT dirWriteData = {DirWritable, "znDirWriteVT", 1419};

// In the name lists the position is the value, so No is 0 and Yes is 1. Reordering a list changes
// what stored numbers mean.
const char *const yesNo[] = {"No", "Yes"};
const char *const onOff[] = {"Off", "On"};
const char *const trueFalse[] = {"False", "True"};
const char *const sevNames[] = {"Error", "Status",   "Note",    "Warning",
                                "Fatal", "Internal", "Disabled"};
const char *const cntxNames[] = {"Stderr", "StatusLine", "AlertBox", "LogFile"};
const char *const actionNames[] = {"statusLine", "alertBox", "disabled"};
const char *const styleNames[] = {"terse", "verbose"};
znVTEnumDataT yesNoData = {2, yesNo};
znVTEnumDataT onOffData = {2, onOff};
znVTEnumDataT trueFalseData = {2, trueFalse};
znVTEnumDataT sevData = {7, sevNames};
znVTEnumDataT cntxData = {4, cntxNames};
znVTEnumDataT actionData = {3, actionNames};
znVTEnumDataT styleData = {2, styleNames};

znVTTextObjectDataT errData = {ErrText, ErrCopy, ErrRelease};
znVTTextRefDataT prefData = {FirstField};
// The order here is print, copy, release, parse, which differs from the class tables below. Having
// no parser, this type yields 0 when parsed.
znVTSelfPrintDataT typespecData = {TypespecPrint, TypespecCopy, TypespecRelease, nullptr};
znVTSelfPrintDataT strArrayData = {StrArrayPrint, StrArrayCopy, StrArrayRelease, StrArrayParse};
znVTSelfPrintDataT byteBlockData = {ByteBlockPrint, ByteBlockCopy, ByteBlockRelease,
                                    ByteBlockParse};

}  // namespace

// The entries are the kind, then parse, print, release, copy and destroy. Integers live in the
// word itself, so release does nothing and copy returns the same word.
const znValueClassT znIntegerVC = {ZN_VALUE_WORD, IntParse, IntPrint, Nothing, SameValue, FreeData};
const znValueClassT znInt64VC = {ZN_VALUE_OBJECT, Int64Parse, Int64Print,
                                 Int64Release,    Int64Copy,  FreeData};
const znValueClassT znFloatVC = {ZN_VALUE_OBJECT, FloatParse, FloatPrint,
                                 FloatRelease,    FloatCopy,  FreeData};
const znValueClassT znStringVC = {ZN_VALUE_OBJECT, StringParse, StringPrint,
                                  StringRelease,   StringCopy,  FreeData};
// A parsed file name is an ordinary duplicated string, so everything but the parsing and the
// descriptor data works as for strings.
const znValueClassT znFileNameVC = {ZN_VALUE_OBJECT, FileParse,  StringPrint,
                                    StringRelease,   StringCopy, FreeData};
const znValueClassT znEnumVC = {ZN_VALUE_WORD, EnumParse, EnumPrint,
                                Nothing,       SameValue, EnumDestroy};
const znValueClassT znFlagsVC = {ZN_VALUE_WORD, FlagsParse, FlagsPrint,
                                 Nothing,       SameValue,  EnumDestroy};
const znValueClassT znTextObjectVC = {ZN_VALUE_OBJECT,   NoParse,        TextObjectPrint,
                                      TextObjectRelease, TextObjectCopy, NoDestroy};
// The value is borrowed: copies are the same pointer and release leaves the record alone, so its
// owner must outlive them.
const znValueClassT znTextRefVC = {ZN_VALUE_OBJECT, NoParse,   TextRefPrint,
                                   Nothing,         SameValue, NoDestroy};
const znValueClassT znSelfPrintVC = {ZN_VALUE_OBJECT, SelfParse, SelfPrint,
                                     SelfRelease,     SelfCopy,  NoDestroy};

// The descriptor's name is its variable name as a literal, and its count starts at 1. That first
// reference must never be given up, because the name and data are not heap blocks.
#define ZN_VT(name, cls, data) znValueTypeT name = {#name, cls, data, 1}
ZN_VT(znIntVT, &znIntegerVC, &intData);
ZN_VT(znPositiveIntVT, &znIntegerVC, &positiveIntData);
ZN_VT(znUnsignedIntVT, &znIntegerVC, &unsignedIntData);
ZN_VT(znCharVT, &znIntegerVC, &charData);
ZN_VT(znInt64VT, &znInt64VC, &int64Data);
ZN_VT(znFloatVT, &znFloatVC, &floatData);
ZN_VT(znPositiveFloatVT, &znFloatVC, &positiveFloatData);
ZN_VT(znStringVT, &znStringVC, &stringData);
ZN_VT(znStringUpperVT, &znStringVC, &stringUpperData);
ZN_VT(znStringLowerVT, &znStringVC, &stringLowerData);
ZN_VT(znStringRestOfLineVT, &znStringVC, &stringRestData);
ZN_VT(znStringRestOfLine1VT, &znStringVC, &stringRest1Data);
ZN_VT(znStringConstVT, &znStringVC, &stringConstData);
ZN_VT(znStringNotEmptyVT, &znStringVC, &stringNotEmptyData);
ZN_VT(znFileNameVT, &znFileNameVC, &fileNameData);
ZN_VT(znFileReadVT, &znFileNameVC, &fileReadData);
ZN_VT(znFileWriteVT, &znFileNameVC, &fileWriteData);
ZN_VT(znFileReadWriteVT, &znFileNameVC, &fileReadWriteData);
ZN_VT(znDirVT, &znFileNameVC, &dirData);
ZN_VT(znDirWriteVT, &znFileNameVC, &dirWriteData);
ZN_VT(znYesNoVT, &znEnumVC, &yesNoData);
ZN_VT(znOnOffVT, &znEnumVC, &onOffData);
ZN_VT(znTrueFalseVT, &znEnumVC, &trueFalseData);
ZN_VT(znErrSevVT, &znEnumVC, &sevData);
ZN_VT(znErrCntxVT, &znEnumVC, &cntxData);
ZN_VT(znErrActionVT, &znEnumVC, &actionData);
ZN_VT(znErrStyleVT, &znEnumVC, &styleData);
ZN_VT(znErrVT, &znTextObjectVC, &errData);
ZN_VT(znPrefVT, &znTextRefVC, &prefData);
ZN_VT(znTypespecVT, &znSelfPrintVC, &typespecData);
ZN_VT(znStrArrayVT, &znSelfPrintVC, &strArrayData);
ZN_VT(znByteBlockVT, &znSelfPrintVC, &byteBlockData);
// Without a class, the calls below fall back to their defaults: parsing and printing give 0,
// copying returns the value unchanged, and releasing does nothing.
ZN_VT(znVoidVT, nullptr, nullptr);
ZN_VT(znCallbackVT, nullptr, nullptr);
ZN_VT(znAnyVT, nullptr, nullptr);

// A result of 0 may be a real value or mean that the type has no parser; in the latter case
// znVTLastValue is not touched.
znValueT znValueParse(znValueTypeT *type, char *text) {
  return type && type->cls && type->cls->parse ? type->cls->parse(text, type->data) : 0;
}

int znValuePrint(znValueTypeT *type, znValueT value, znVTWriterT writer, void *wdata) {
  return type && type->cls && type->cls->print ? type->cls->print(value, type->data, writer, wdata)
                                               : 0;
}

// Each copy must be matched by a znValueRelease with the same descriptor, since the class decides
// whether a copy is a new block, a counted reference or just the same word.
znValueT znValueCopy(znValueTypeT *type, znValueT value) {
  return type && type->cls && type->cls->copy ? type->cls->copy(value, type->data) : value;
}

void znValueRelease(znValueTypeT *type, znValueT value) {
  if (type && type->cls && type->cls->release) type->cls->release(value, type->data);
}
