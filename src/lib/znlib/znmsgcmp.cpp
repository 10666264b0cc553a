// The writer side of message catalogues: reads the source form (one definition line per
// message, "#define NAME number" and a comment whose first token is the quoted text),
// checks every text, and writes the binary layout that znMsg reads: the data-file prefix,
// a header of fifteen 32-bit integers, the identity and version-name strings, the texts and
// the index sorted by number.  Also reads a catalogue back as source.
#include "znlib/znmsgcmp.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "win32/crt.h"
#include "znlib/znDufsB.h"
#include "znlib/znErr.h"
#include "znlib/znFmt.h"
#include "znlib/znMsg.h"
#include "znlib/znPath.h"

// Gathers the parts of a message catalogue in memory, and turns them into the binary file or such
// a file back into definition lines. znMsgCmpReadSource loads a file and hands it to
// znMsgCmpReadText, which passes each definition to znMsgCmpAdd or to one of the setters; all fill
// the one record, and a failed line leaves the lines before it in place. znMsgCmpWrite lays the
// record out as bytes, with positions counted from after the file prefix. znMsgCmpDump works from
// the file alone and needs no record. Functions that take an error buffer report through Fail and
// return -1.
struct znMsgCmp {
  std::string identity, versionName;
  // Kept apart from the strings because an empty string is a valid value: znMsgCmpWrite goes by
  // these flags to decide whether the header gets a position or keeps 0.
  bool hasIdentity = false, hasVersionName = false;
  int32_t version[3] = {0, 0, 0};
  // Being an ordered map, it yields the messages by ascending number, which is what sorts the
  // written index without a separate step.
  std::map<int32_t, std::string> messages;
  // "file:line" of each definition, for repeats; the special numbers (identity -1, version
  // name -2, version 0) are kept here too.
  std::map<int32_t, std::string> where;
  std::map<int32_t, std::string> names;  // the source's name of each definition
};

namespace {

constexpr int kNamesEntry = 8;  // header entry: position of the names, 0 for none

int Fail(char *err, size_t cap, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// Returns -1 so that a caller can report and leave in one statement. A null buffer or a zero
// capacity drops the text; a text too long for the buffer is cut and still ends in a zero.
int Fail(char *err, size_t cap, const char *fmt, ...) {
  if (err && cap) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(err, cap, fmt, ap);
    va_end(ap);
  }
  return -1;
}

// The severity field: "[", the letter (after blanks), anything up to "]", then some text.
const char *CheckSeverity(const char *text) {
  if (text[0] != '[') return "text does not begin with a severity field \"[X]\"";
  const char *p = text + 1;
  while (*p == ']') ++p;
  // Any "]" directly after the opening bracket was skipped, so the search finds the one that
  // closes the field: in "[]E] text" it is the bracket after the E.
  const char *close = std::strchr(p, ']');
  if (!close) return "severity field is not closed by \"]\"";
  while (p < close && std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (p == close || !std::strchr("DEFISWZdefiswz", *p))
    return "severity field holds no severity letter (D E F I S W Z)";
  if (!close[1]) return "nothing follows the severity field";
  return nullptr;
}

struct FormatCheck {
  long column = -1;
};

int FormatSegment(const znFmtSegT *seg, void *data) {
  if (znFmtSegKind(seg) != ZN_FMT_ERROR) return 1;
  auto *check = static_cast<FormatCheck *>(data);
  check->column = static_cast<long>(znFmtSegText(seg) - znFmtSegFormat(seg)) + 1;
  return 0;
}

void PutLE(std::vector<unsigned char> &out, size_t at, int32_t v) {
  // Shifting the unsigned form gives the same bytes on any host and keeps the bit pattern of
  // negative numbers: -2 is stored as FE FF FF FF. The four bytes must already exist, since
  // nothing here grows the vector.
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(u >> (8 * i));
}

void AppendLE(std::vector<unsigned char> &out, int32_t v) {
  out.resize(out.size() + 4);
  PutLE(out, out.size() - 4, v);
}

// Position (after the prefix) of a counted string appended to OUT.
int32_t AppendString(std::vector<unsigned char> &out, const std::string &s) {
  const auto at = static_cast<int32_t>(out.size());
  // The count takes in the closing zero, so "abc" becomes 04 00 61 62 63 00 and an empty string
  // still has a count of 1. That is why the reader in znMsgCmpDump can refuse a count of 0.
  const auto n = static_cast<uint16_t>(s.size() + 1);
  out.push_back(static_cast<unsigned char>(n & 0xff));
  out.push_back(static_cast<unsigned char>(n >> 8));
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
  return at;
}

// A text as a C string literal.
std::string Quote(const char *s) {
  std::string q = "\"";
  for (; *s; ++s) {
    const auto c = static_cast<unsigned char>(*s);
    switch (c) {
      case '"':
        q += "\\\"";
        break;
      case '\\':
        q += "\\\\";
        break;
      case '\n':
        q += "\\n";
        break;
      case '\t':
        q += "\\t";
        break;
      case '\r':
        q += "\\r";
        break;
      default:
        // An octal escape ends after three digits at the latest, so writing all three keeps a
        // digit that follows in the text out of it: byte 7 followed by "1" becomes \0071.
        if (c < 0x20 || c >= 0x7f) {
          char oct[8];
          std::snprintf(oct, sizeof oct, "\\%03o", c);
          q += oct;
        } else {
          q += static_cast<char>(c);
        }
    }
  }
  return q + "\"";
}

// "#define NAME -?digits" without the quoted comment that a definition line needs.
bool LooksLikeDefinition(const char *line) {
  const char *p = line;
  if (*p++ != '#') return false;
  while (*p == ' ' || *p == '\t') ++p;
  if (std::strncmp(p, "define", 6) != 0) return false;
  p += 6;
  // A blank must follow, so "#defined" is not taken for a definition. The same test after the name
  // lets function-like macros and bare include guards pass as ordinary lines.
  if (*p != ' ' && *p != '\t') return false;
  while (*p == ' ' || *p == '\t') ++p;
  if (!std::isalpha(static_cast<unsigned char>(*p)) && *p != '_') return false;
  while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') ++p;
  if (*p != ' ' && *p != '\t') return false;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '-') ++p;
  return std::isdigit(static_cast<unsigned char>(*p));
}

// The number of a definition line (the token after the name).
long DefinedNumber(const char *line) {
  // Needs a line that contains "define", as strstr would otherwise return null; znMsgCmpReadText
  // gets here only after znMsgDefineText has found a quoted text in the line.
  const char *p = std::strstr(line, "define") + 6;
  while (*p == ' ' || *p == '\t') ++p;
  while (*p && *p != ' ' && *p != '\t') ++p;
  return std::strtol(p, nullptr, 10);
}

// The name of a definition line (the token after "define").
std::string DefinedName(const char *line) {
  const char *p = std::strstr(line, "define") + 6;
  while (*p == ' ' || *p == '\t') ++p;
  const char *end = p;
  while (*end && *end != ' ' && *end != '\t') ++end;
  return std::string(p, end);
}

bool ValidName(const char *name) {
  // An empty name fails here, because its closing zero is neither a letter nor an underscore.
  // znMsgCmpDump applies the same check to the names it reads, so what it puts after "#define" is
  // an identifier.
  if (!std::isalpha(static_cast<unsigned char>(*name)) && *name != '_') return false;
  for (const char *p = name; *p; ++p)
    if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_') return false;
  return std::strlen(name) <= ZN_MSGCMP_MAXSTRING;
}

// The library reads each version part from at most this many digits (and so would cut a
// longer one without a word): refused here instead.
bool VersionDigitsFit(const char *version) {
  int run = 0;
  for (const char *p = version; *p; ++p) {
    run = std::isdigit(static_cast<unsigned char>(*p)) ? run + 1 : 0;
    if (run > ZN_MSGCMP_MAXDIGITS) return false;
  }
  return true;
}

}  // namespace

znMsgCmpT *znMsgCmpCreate(void) { return new znMsgCmp; }

void znMsgCmpFree(znMsgCmpT *cmp) { delete cmp; }

int znMsgCmpSetIdentity(znMsgCmpT *cmp, const char *identity) {
  if (!cmp || !identity || std::strlen(identity) > ZN_MSGCMP_MAXSTRING) return -1;
  cmp->identity = identity;
  cmp->hasIdentity = true;
  return 0;
}

int znMsgCmpSetVersionName(znMsgCmpT *cmp, const char *versionName) {
  if (!cmp || !versionName || std::strlen(versionName) > ZN_MSGCMP_MAXSTRING) return -1;
  cmp->versionName = versionName;
  cmp->hasVersionName = true;
  return 0;
}

int znMsgCmpSetVersion(znMsgCmpT *cmp, int32_t major, int32_t minor, int32_t patch) {
  if (!cmp || major < 0 || minor < 0 || patch < 0 || major > ZN_MSGCMP_MAXPART ||
      minor > ZN_MSGCMP_MAXPART || patch > ZN_MSGCMP_MAXPART)
    return -1;
  // Reached only when all three parts are in range, so a refused version does not leave a mixture
  // of old and new parts.
  cmp->version[0] = major;
  cmp->version[1] = minor;
  cmp->version[2] = patch;
  return 0;
}

int znMsgCmpSetName(znMsgCmpT *cmp, int32_t number, const char *name) {
  if (!cmp || !name || !ValidName(name)) return -1;
  cmp->names[number] = name;
  return 0;
}

int znMsgCmpAdd(znMsgCmpT *cmp, int32_t number, const char *text, char *err, size_t errcap) {
  if (!cmp || !text) return Fail(err, errcap, "no catalogue or no text");
  // Zero and negative numbers are kept for the version, the identity and the version name, and a
  // message with such a number would clash with them in the shared maps.
  if (number <= 0) return Fail(err, errcap, "message number %d is not positive", number);
  if (cmp->messages.count(number))
    return Fail(err, errcap, "message %d defined twice (first at %s)", number,
                cmp->where[number].empty() ? "an earlier definition" : cmp->where[number].c_str());
  if (const char *why = CheckSeverity(text))
    return Fail(err, errcap, "message %d: %s", number, why);
  FormatCheck check;
  if (!znFmtParse(text, FormatSegment, &check))
    return Fail(err, errcap, "message %d: invalid conversion at column %ld", number, check.column);
  // Stored only after the last check, so a refused text does not enter the catalogue.
  cmp->messages[number] = text;
  return 0;
}

int znMsgCmpReadSource(znMsgCmpT *cmp, const char *path, char *err, size_t errcap) {
  if (!cmp || !path) return Fail(err, errcap, "no catalogue or no source");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(err, errcap, "%s: cannot open the source", path);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Fail(err, errcap, "%s: cannot read the source", path);
  return znMsgCmpReadText(cmp, source.data(), source.size(), path, err, errcap);
}

int znMsgCmpReadText(znMsgCmpT *cmp, const char *source, size_t length, const char *path, char *err,
                     size_t errcap) {
  // A null source with length 0 counts as an empty text and succeeds.
  if (!cmp || (!source && length)) return Fail(err, errcap, "no catalogue or no source");
  if (!path) path = "(text)";
  std::istringstream in(std::string(source ? source : "", length));
  std::string line;
  char why[400];
  for (long lineNo = 1; std::getline(in, line); ++lineNo) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const char *l = line.c_str();
    const char *quoteAt = znMsgDefineText(l);
    if (quoteAt == l) {
      // Getting the line's own start back means that no quoted text was found. Such a line is
      // skipped as ordinary source unless it has the shape of a numbered definition, which would
      // otherwise drop out of the catalogue unnoticed.
      if (LooksLikeDefinition(l))
        return Fail(err, errcap, "%s:%ld: definition without a quoted text in a comment", path,
                    lineNo);
      continue;
    }
    std::vector<char> text(line.size() + 2);
    const char *after = znStrUnquote(quoteAt, text.data(), static_cast<int>(text.size()), 0, 0);
    if (!after) return Fail(err, errcap, "%s:%ld: text is not closed by a quote", path, lineNo);
    if (!std::strstr(after, "*/"))
      return Fail(err, errcap, "%s:%ld: comment is not closed on its line", path, lineNo);
    const long number = DefinedNumber(l);
    const std::string at = std::string(path) + ":" + std::to_string(lineNo);
    if (number <= 0) {
      const char *what = number == -1 ? "identity" : number == -2 ? "version name" : "version";
      // The setters overwrite silently, so repeats of the special numbers are caught here. Because
      // the places live in the record, this also catches a repeat in a second source read into the
      // same catalogue.
      const auto first = cmp->where.find(static_cast<int32_t>(number));
      if (first != cmp->where.end())
        return Fail(err, errcap, "%s:%ld: %s defined twice (first at %s)", path, lineNo, what,
                    first->second.c_str());
      if (number == 0) {
        if (!VersionDigitsFit(text.data()))
          return Fail(err, errcap, "%s:%ld: a version part has more than %d digits", path, lineNo,
                      ZN_MSGCMP_MAXDIGITS);
        int v[3];
        znMsgParseVersion(l, &v[0], &v[1], &v[2]);
        if (v[0] < 0 || v[1] < 0 || v[2] < 0)
          return Fail(err, errcap, "%s:%ld: version is not of the form major.minor.patch", path,
                      lineNo);
        znMsgCmpSetVersion(cmp, v[0], v[1], v[2]);
      } else if (std::strlen(text.data()) > ZN_MSGCMP_MAXSTRING) {
        return Fail(err, errcap, "%s:%ld: %s is longer than the %d bytes a catalogue holds", path,
                    lineNo, what, ZN_MSGCMP_MAXSTRING);
      } else if (number == -1) {
        znMsgCmpSetIdentity(cmp, text.data());
      } else {
        znMsgCmpSetVersionName(cmp, text.data());
      }
    } else if (number > 0x7fffffffL) {
      // Refused before the cast to 32 bits, which would turn 4294967297 into 1.
      return Fail(err, errcap, "%s:%ld: message number out of range", path, lineNo);
    } else {
      if (znMsgCmpAdd(cmp, static_cast<int32_t>(number), text.data(), why, sizeof why) != 0)
        return Fail(err, errcap, "%s:%ld: %s", path, lineNo, why);
    }
    cmp->where[static_cast<int32_t>(number)] = at;
    cmp->names[static_cast<int32_t>(number)] = DefinedName(l);
  }
  return 0;
}

int znMsgCmpWrite(znMsgCmpT *cmp, const char *path, char *err, size_t errcap) {
  if (!cmp || !path) return Fail(err, errcap, "no catalogue or no output");
  if (cmp->messages.size() > ZN_MSG_MAXCOUNT)
    return Fail(err, errcap, "more than %d messages", ZN_MSG_MAXCOUNT);
  // The fifteen entries start as 60 zero bytes. Those not filled below stay 0, which can stand for
  // "absent" because the first position after the header is 60.
  std::vector<unsigned char> data(15 * 4, 0);
  PutLE(data, 0, ZN_MSG_MAGIC);
  for (int i = 0; i < 3; ++i) PutLE(data, 4 * (1 + i), cmp->version[i]);
  PutLE(data, 4 * 5, static_cast<int32_t>(cmp->messages.size()));
  // AppendString finishes before the body of PutLE runs, and PutLE goes by offset rather than by
  // pointer, so the growth of the vector does not disturb the header write.
  if (cmp->hasIdentity) PutLE(data, 4 * 6, AppendString(data, cmp->identity));
  if (cmp->hasVersionName) PutLE(data, 4 * 7, AppendString(data, cmp->versionName));
  std::vector<int32_t> index;
  // The index takes three integers a message: number, position, and length with the closing zero.
  // Without identity and version name, a first text of 5 characters gets position 60 and length 6,
  // and the next one starts at 66. The triples are collected apart because they are written after
  // the texts.
  for (const auto &[number, text] : cmp->messages) {
    index.push_back(number);
    index.push_back(static_cast<int32_t>(data.size()));
    index.push_back(static_cast<int32_t>(text.size() + 1));
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(0);
  }
  if (!cmp->names.empty()) {
    PutLE(data, 4 * kNamesEntry, static_cast<int32_t>(data.size()));
    AppendLE(data, static_cast<int32_t>(cmp->names.size()));
    for (const auto &[number, name] : cmp->names) {
      AppendLE(data, number);
      AppendString(data, name);
    }
  }
  // Must come before the appends that follow: the index begins at the present end of the data,
  // with its own count in front of the triples.
  PutLE(data, 4 * 4, static_cast<int32_t>(data.size()));
  AppendLE(data, static_cast<int32_t>(cmp->messages.size()));
  for (int32_t v : index) AppendLE(data, v);

  FILE *f = tolven_fopen(path, "wb");
  if (!f) return Fail(err, errcap, "%s: cannot create: %s", path, std::strerror(errno));
  const unsigned char prefix[2] = {ZN_DUFSB_VERSION, ZN_DUFSB_FLAGS};
  const bool ok = std::fwrite(prefix, 1, 2, f) == 2 &&
                  std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose stands first in the condition so that the file is closed even when a write failed, and
  // because buffered data may fail only at that point. An incomplete file is removed rather than
  // left to be read.
  if (std::fclose(f) != 0 || !ok) {
    std::remove(path);
    return Fail(err, errcap, "%s: cannot write", path);
  }
  return 0;
}

int znMsgCmpDump(const char *path, znMsgCmpLineFnT put, void *data, char *err, size_t errcap) {
  if (!path || !put) return Fail(err, errcap, "no file or no output");
  // Declared outside the guarded block so that the handler can set rc and the close at the end can
  // reach the file, whichever way the block was left.
  znDufsBT *f = nullptr;
  int rc = 0;
  ZN_TRY(guard, ZN_ERR_ANY) {
    f = znDufsBFopen(path, "r");
    if (!f) {
      rc = Fail(err, errcap, "%s: cannot open: %s", path, std::strerror(errno));
    } else {
      int32_t header[15];
      int32_t count = 0;
      int64_t fileSize = 0;
      znPathStat(path, nullptr, &fileSize, nullptr);
      const int64_t dataSize = fileSize - ZN_DUFSB_PREFIX;
      if (znDufsBRead(f, header, 15, ZN_DUFSB_LONG, 1) != 15 || header[0] != ZN_MSG_MAGIC) {
        rc = Fail(err, errcap, "%s: not a message catalogue (bad header)", path);
      } else if (znDufsBSeek(f, header[4], SEEK_SET) != 0 ||
                 znDufsBRead(f, &count, 1, ZN_DUFSB_LONG, 1) != 1 || count < 0 ||
                 count > ZN_MSG_MAXCOUNT) {
        rc = Fail(err, errcap, "%s: bad index position or count", path);
      } else {
        // The count was held to ZN_MSG_MAXCOUNT above, before it sizes anything here. The spare
        // element keeps the vector from being empty for a catalogue with no messages.
        std::vector<int32_t> index(static_cast<size_t>(count) * 3 + 1);
        if (count && znDufsBRead(f, index.data(), count * 3, ZN_DUFSB_LONG, 1) != count * 3) {
          rc = Fail(err, errcap, "%s: index shorter than its count", path);
        } else {
          // A counted string where the file stands.
          auto readHere = [&](std::string &out) {
            int16_t n = 0;
            if (znDufsBRead(f, &n, 1, ZN_DUFSB_SHORT, 1) != 1 || n <= 0) return false;
            std::vector<char> s(static_cast<size_t>(n) + 1);
            if (znDufsBRead(f, s.data(), n, ZN_DUFSB_RAW, 0) != n) return false;
            s[n] = 0;
            out = s.data();
            return true;
          };
          auto readString = [&](int32_t position, std::string &out) {
            return position > 0 && znDufsBSeek(f, position, SEEK_SET) == 0 && readHere(out);
          };
          // The source's names, when the writer kept them; made from the numbers otherwise.
          std::map<int32_t, std::string> names;
          // There may be at most three more names than messages: one each for the identity (-1),
          // the version name (-2) and the version (0).
          int32_t named = 0;
          if (header[kNamesEntry] <= 0) {
            put(data,
                "/* This catalogue does not store the names of its definitions; each is "
                "named after its number. */");
          } else if (znDufsBSeek(f, header[kNamesEntry], SEEK_SET) != 0 ||
                     znDufsBRead(f, &named, 1, ZN_DUFSB_LONG, 1) != 1 || named < 0 ||
                     named > count + 3) {
            rc = Fail(err, errcap, "%s: bad position or count of the names", path);
          } else {
            std::string name;
            for (int32_t i = 0; i < named && rc == 0; ++i) {
              int32_t number = 0;
              if (znDufsBRead(f, &number, 1, ZN_DUFSB_LONG, 1) != 1 || !readHere(name) ||
                  !ValidName(name.c_str()))
                rc = Fail(err, errcap, "%s: name %d of the names cannot be read", path, i + 1);
              else
                names[number] = name;
            }
          }
          auto nameOf = [&](int32_t number, const std::string &made) {
            const auto it = names.find(number);
            return it != names.end() ? it->second : made;
          };
          std::string s;
          if (rc == 0 && readString(header[6], s))
            put(data,
                ("#define " + nameOf(-1, "ZNMSG_IDENTITY") + " -1 /* " + Quote(s.c_str()) + " */")
                    .c_str());
          if (rc == 0 && readString(header[7], s))
            put(data, ("#define " + nameOf(-2, "ZNMSG_VERSION_NAME") + " -2 /* " +
                       Quote(s.c_str()) + " */")
                          .c_str());
          char line[64];
          std::snprintf(line, sizeof line, " 0 /* \"%d.%d.%d\" */", header[1], header[2],
                        header[3]);
          if (rc == 0) put(data, ("#define " + nameOf(0, "ZNMSG_VERSION") + line).c_str());
          for (int32_t i = 0; i < count && rc == 0; ++i) {
            const int32_t number = index[3 * i], position = index[3 * i + 1],
                          length = index[3 * i + 2];
            // A damaged entry may claim more text than the file holds: it is refused before
            // a buffer of the claimed length is made.
            const bool fits = length >= 0 && length <= dataSize - position;
            // With 100 bytes of data, a text at position 90 that claims 20 bytes does not fit,
            // since 20 is more than the 10 left, and the buffer is then a single byte. dataSize
            // has 64 bits, so the difference cannot overflow even for a negative position from the
            // file.
            std::vector<char> text(fits ? static_cast<size_t>(length) + 1 : 1);
            if (!fits || znDufsBSeek(f, position, SEEK_SET) != 0 ||
                (length && znDufsBRead(f, text.data(), length, ZN_DUFSB_RAW, 0) != length)) {
              rc = Fail(err, errcap, "%s: text of message %d cannot be read", path, number);
              break;
            }
            text[length] = 0;
            std::string l = "#define " + nameOf(number, "ZNMSG_" + std::to_string(number)) + " " +
                            std::to_string(number) + " /* " + Quote(text.data()) + " */";
            put(data, l.c_str());
          }
        }
      }
    }
  }
  ZN_CATCH(guard) {
    rc = Fail(err, errcap, "%s: %s", path, znErrFormat(znErrPending(), ZN_CNTX_ALERTBOX));
    guard.Absorb();
  }
  if (f) znDufsBClose(f);
  return rc;
}
