// A minimal ELF file of either class whose only contents are a ".rsrc" section carrying a
// resource image, for tests and fuzzers of readers that look resources up in files on disk.
// Layout: header, section names, the image (16-aligned), then the three section headers
// (none, ".shstrtab", ".rsrc"), the last thing in the file.
#ifndef TOLVEN_TESTS_SUPPORT_ELF_IMAGE_H
#define TOLVEN_TESTS_SUPPORT_ELF_IMAGE_H

#include <elf.h>

#include <cstring>
#include <string>

namespace tolven::test {

template <typename Ehdr = Elf64_Ehdr, typename Shdr = Elf64_Shdr>
std::string ElfWithResources(const std::string &image) {
  const std::string names("\0.shstrtab\0.rsrc\0", 17);
  Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = sizeof(Ehdr) == sizeof(Elf64_Ehdr) ? ELFCLASS64 : ELFCLASS32;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_DYN;
  eh.e_version = EV_CURRENT;
  eh.e_ehsize = sizeof(Ehdr);
  eh.e_shentsize = sizeof(Shdr);
  eh.e_shnum = 3;
  eh.e_shstrndx = 1;
  const size_t namesAt = sizeof(Ehdr);
  const size_t imageAt = (namesAt + names.size() + 15) & ~size_t(15);
  eh.e_shoff = imageAt + image.size();
  Shdr sh[3] = {};
  sh[1].sh_name = 1;
  sh[1].sh_type = SHT_STRTAB;
  sh[1].sh_offset = namesAt;
  sh[1].sh_size = names.size();
  sh[2].sh_name = 11;
  sh[2].sh_type = SHT_PROGBITS;
  sh[2].sh_offset = imageAt;
  sh[2].sh_size = image.size();
  std::string out(reinterpret_cast<const char *>(&eh), sizeof eh);
  out += names;
  out.resize(imageAt, '\0');
  out += image;
  out.append(reinterpret_cast<const char *>(sh), sizeof sh);
  return out;
}

}  // namespace tolven::test

#endif
