// Version resources of files on disk.  The resource image is found through the ELF
// section headers of the file (section ".rsrc", where tolven_add_resources() puts it), so
// any file can be asked, loaded or not.
//
// The block handed to callers is the version resource as compiled (a tree of nodes: WORD
// length, WORD value length, WORD type, UTF-16 key, value, children; DWORD-aligned), then a
// marker and the UTF-8 form of every text value in tree order.  VerQueryValueA answers
// texts from that second part, so they stay valid as long as the caller's block.
#include "win32/winver.h"

#include "win32/winbase.h"
#include "win32/winerror.h"
#include "win32/winres.h"

#include "resource_image.h"
#include "system_internal.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using namespace tolven::res;
using namespace tolven::win32;

namespace {

const char kTextMark[4] = {'T', 'V', 'U', '8'};

WORD Word(const BYTE *p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
size_t Align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

bool ReadAt(int fd, off_t off, void *buf, size_t n) {
  auto *p = static_cast<char *>(buf);
  while (n) {
    ssize_t got = pread(fd, p, n, off);
    if (got <= 0) return false;
    p += got;
    off += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Section headers of either ELF class, reduced to what we need.
struct Section {
  uint32_t name;
  uint64_t offset, size;
  uint32_t type;
};

template <typename Ehdr, typename Shdr>
bool Sections(int fd, std::vector<Section> *out, uint16_t *strndx) {
  Ehdr eh;
  if (!ReadAt(fd, 0, &eh, sizeof eh) || eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0)
    return false;
  std::vector<Shdr> sh(eh.e_shnum);
  if (!ReadAt(fd, static_cast<off_t>(eh.e_shoff), sh.data(), sh.size() * sizeof(Shdr)))
    return false;
  for (const Shdr &s : sh) out->push_back({s.sh_name, s.sh_offset, s.sh_size, s.sh_type});
  *strndx = eh.e_shstrndx;
  return *strndx < out->size();
}

// The resource image section of a file; the last error says why there is none.
bool ReadImage(const char *hostPath, std::vector<BYTE> *image) {
  int fd = open(hostPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return FailWith(errno == ENOENT    ? ERROR_FILE_NOT_FOUND
                    : errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                    : errno == EACCES  ? ERROR_ACCESS_DENIED
                                       : ERROR_CANTREAD);
  }
  unsigned char ident[EI_NIDENT];
  std::vector<Section> secs;
  uint16_t strndx = 0;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && ReadAt(fd, 0, ident, sizeof ident) &&
            std::memcmp(ident, ELFMAG, SELFMAG) == 0 && ident[EI_DATA] == ELFDATA2LSB &&
            (ident[EI_CLASS] == ELFCLASS64 ? Sections<Elf64_Ehdr, Elf64_Shdr>(fd, &secs, &strndx)
                                           : Sections<Elf32_Ehdr, Elf32_Shdr>(fd, &secs, &strndx));
  // Sizes come from the file itself: a section that does not lie inside it is damage, and
  // nothing is allocated for it.
  const uint64_t fileSize = ok ? static_cast<uint64_t>(st.st_size) : 0;
  auto inFile = [&](const Section &s) {
    return s.offset <= fileSize && s.size <= fileSize - s.offset;
  };
  bool found = false;
  if (ok) {
    const Section &names = secs[strndx];
    ok = inFile(names);
    std::string strtab(ok ? names.size : 0, '\0');
    ok = ok && ReadAt(fd, static_cast<off_t>(names.offset), strtab.data(), strtab.size());
    for (const Section &s : secs) {
      if (!ok || s.name >= strtab.size() || std::strcmp(strtab.c_str() + s.name, ".rsrc") != 0 ||
          s.type == SHT_NOBITS || !inFile(s))
        continue;
      image->resize(s.size);
      found = ReadAt(fd, static_cast<off_t>(s.offset), image->data(), image->size());
      break;
    }
  }
  close(fd);
  if (!found) SetLastError(ok ? ERROR_RESOURCE_DATA_NOT_FOUND : ERROR_BAD_FORMAT);
  return found;
}

// A platform-form path goes through the drive map; a host path is taken as it is.
std::string HostPath(const char *name) {
  if (name[0] == '/') return name;
  char buf[4096];
  DWORD n = tolvenPathToHost(name, buf, sizeof buf);
  return n && n < sizeof buf ? std::string(buf, n) : std::string(name);
}

// One node of the version tree, decoded from its header.
struct Node {
  const BYTE *start;
  size_t length;     // whole node with its children
  WORD valueLength;  // bytes for binary values, UTF-16 units for texts
  bool text;
  std::string key;
  const BYTE *value;
  const BYTE *children;
};

bool Decode(const BYTE *p, const BYTE *end, Node *n) {
  if (end - p < 6) return false;
  n->start = p;
  n->length = Word(p);
  n->valueLength = Word(p + 2);
  n->text = Word(p + 4) == 1;
  if (n->length < 6 || n->length > static_cast<size_t>(end - p)) return false;
  const BYTE *nodeEnd = p + n->length, *k = p + 6;
  size_t units = 0;
  while (k + 2 * units + 2 <= nodeEnd && Word(k + 2 * units)) ++units;
  if (k + 2 * units + 2 > nodeEnd) return false;
  n->key = Utf16ToUtf8(k, units);
  n->value = p + Align4(6 + 2 * units + 2);
  size_t vbytes = n->text ? 2u * n->valueLength : n->valueLength;
  if (n->value > nodeEnd || vbytes > static_cast<size_t>(nodeEnd - n->value)) {
    n->value = nodeEnd;
    vbytes = 0;
    n->valueLength = 0;
  }
  n->children = std::min(nodeEnd, n->value + Align4(vbytes));
  return true;
}

// The UTF-8 form of a text node's value, without trailing terminators.
std::string TextOf(const Node &n) {
  size_t units = n.valueLength;
  while (units && Word(n.value + 2 * (units - 1)) == 0) --units;
  return Utf16ToUtf8(n.value, units);
}

// Visits the tree in order, calling f(node) for each; f returns false to stop.
template <typename F>
bool Walk(const BYTE *p, const BYTE *end, F &f) {
  Node n;
  if (!Decode(p, end, &n) || !f(n)) return false;
  const BYTE *c = n.children, *nodeEnd = n.start + n.length;
  while (c + 6 <= nodeEnd) {
    Node child;
    if (!Decode(c, nodeEnd, &child)) break;
    if (!Walk(c, nodeEnd, f)) return false;
    c += Align4(child.length);
  }
  return true;
}

// The version resource of a file as the block we hand out.
bool BuildBlock(LPCSTR file, std::vector<BYTE> *block) {
  if (!file || !*file) return FailWith(ERROR_INVALID_PARAMETER);
  std::vector<BYTE> image;
  if (!ReadImage(HostPath(file).c_str(), &image)) return false;
  std::vector<Entry> entries;
  const Entry *version = nullptr;
  if (ParseImage(image.data(), image.size(), &entries))
    for (const Entry &e : entries)
      if (Matches(e.type, RT_VERSION)) {
        version = &e;
        break;
      }
  Node root;
  if (!version || !Decode(version->data, version->data + version->size, &root)) {
    return FailWith(ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
  block->assign(version->data, version->data + root.length);
  block->resize(Align4(block->size()));
  block->insert(block->end(), kTextMark, kTextMark + 4);
  auto add = [&](const Node &n) {
    if (n.text) {
      std::string t = TextOf(n);
      block->insert(block->end(), t.begin(), t.end());
      block->push_back(0);
    }
    return true;
  };
  Walk(version->data, version->data + root.length, add);
  return true;
}

bool SameKey(const std::string &a, const char *b, size_t n) {
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
  }
  return true;
}

}  // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  std::vector<BYTE> block;
  if (!BuildBlock(lptstrFilename, &block)) return 0;
  return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  std::vector<BYTE> block;
  if (!lpData) return FailWith(ERROR_INVALID_PARAMETER);
  if (!BuildBlock(lptstrFilename, &block)) return FALSE;
  if (dwLen < block.size()) return FailWith(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(lpData, block.data(), block.size());
  return TRUE;
}

BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID *lplpBuffer, UINT *puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer) return FALSE;
  const BYTE *blk = static_cast<const BYTE *>(pBlock);
  size_t total = Word(blk);
  const BYTE *end = blk + total;
  Node node;
  if (!Decode(blk, end, &node)) return FALSE;

  // Follow the path one key at a time.
  const char *p = lpSubBlock;
  while (*p) {
    while (*p == '\\') ++p;
    if (!*p) break;
    const char *q = p;
    while (*q && *q != '\\') ++q;
    const BYTE *c = node.children, *nodeEnd = node.start + node.length;
    bool found = false;
    while (c + 6 <= nodeEnd) {
      Node child;
      if (!Decode(c, nodeEnd, &child)) break;
      if (SameKey(child.key, p, static_cast<size_t>(q - p))) {
        node = child;
        found = true;
        break;
      }
      c += Align4(child.length);
    }
    if (!found) return FALSE;
    p = q;
  }

  if (!node.text) {
    if (node.start == blk && node.valueLength == 0) return FALSE;  // no fixed information
    *lplpBuffer = const_cast<BYTE *>(node.value);
    if (puLen) *puLen = node.valueLength;
    return TRUE;
  }
  // A text: its UTF-8 form, found by counting the texts before it.
  const BYTE *texts = blk + Align4(total);
  if (std::memcmp(texts, kTextMark, 4) != 0) return FALSE;
  texts += 4;
  size_t index = 0;
  bool reached = false;
  auto count = [&](const Node &n) {
    if (n.start == node.start) {
      reached = true;
      return false;
    }
    if (n.text) ++index;
    return true;
  };
  Walk(blk, end, count);
  if (!reached) return FALSE;
  const char *s = reinterpret_cast<const char *>(texts);
  while (index--) s += std::strlen(s) + 1;
  *lplpBuffer = const_cast<char *>(s);
  if (puLen) *puLen = *s ? static_cast<UINT>(std::strlen(s) + 1) : 0;
  return TRUE;
}
