// What each built module offers the process that loads it: the defined
// symbols of its dynamic symbol table (.dynsym), read from the ELF file
// itself. A plug-in exports its own functions and nothing else; whatever else
// stood there (instances of the standard library's templates, type
// information) would be shared with, or taken from, the host and the other
// plug-ins by the dynamic linker.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

struct Exported {
  std::string Name;
  bool Function = false;
};

template <class T>
bool ReadAt(const std::vector<char>& bytes, uint64_t offset, T& value) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return true;
}

// The symbols that the module defines and exports (global, weak or unique
// binding; default or protected visibility), in table order. Fails the test
// when the file is not a readable 64-bit ELF module with a .dynsym.
std::vector<Exported> DefinedExports(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<char> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::vector<Exported> found;
  Elf64_Ehdr header{};
  if (!ReadAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr)) {
    ADD_FAILURE() << path << " is not a 64-bit ELF file";
    return found;
  }
  const auto section = [&](uint64_t index, Elf64_Shdr& s) {
    return index < header.e_shnum && ReadAt(bytes, header.e_shoff + index * sizeof(Elf64_Shdr), s);
  };
  for (uint64_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr symbols{};
    Elf64_Shdr names{};
    if (!section(i, symbols) || symbols.sh_type != SHT_DYNSYM) continue;
    if (!section(symbols.sh_link, names) || symbols.sh_entsize != sizeof(Elf64_Sym)) {
      ADD_FAILURE() << path << ": unreadable .dynsym";
      return found;
    }
    for (uint64_t k = 0; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym{};
      if (!ReadAt(bytes, symbols.sh_offset + k * sizeof(Elf64_Sym), sym)) break;
      const unsigned bind = ELF64_ST_BIND(sym.st_info);
      const unsigned visibility = ELF64_ST_VISIBILITY(sym.st_other);
      if (sym.st_shndx == SHN_UNDEF) continue;
      if (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) continue;
      if (visibility != STV_DEFAULT && visibility != STV_PROTECTED) continue;
      const uint64_t at = names.sh_offset + sym.st_name;
      if (sym.st_name >= names.sh_size || at >= bytes.size()) {
        ADD_FAILURE() << path << ": a symbol name outside the string table";
        continue;
      }
      const char* start = bytes.data() + at;
      const size_t limit = std::min<uint64_t>(names.sh_size - sym.st_name, bytes.size() - at);
      found.push_back({std::string(start, strnlen(start, limit)), ELF64_ST_TYPE(sym.st_info) == STT_FUNC});
    }
    return found;
  }
  ADD_FAILURE() << path << " has no .dynsym";
  return found;
}

std::string Module(const std::string& file) { return std::string(PCBIMPORT_BIN_DIR) + "/" + file; }

std::set<std::string> Names(const std::vector<Exported>& exports) {
  std::set<std::string> names;
  for (const auto& e : exports) names.insert(e.Name);
  return names;
}

TEST(ModuleExports, EachPlugInExportsExactlyItsOwnFunctions) {
  struct Case {
    const char* file;
    std::set<std::string> names;
  };
  const Case cases[] = {
      {"libLoadVexal.so",
       {"GetPcbImporterDescription", "RecognisedPCBFile", "ImportFileIntoPcb", "ServerFactory"}},
      {"libLoadSarnovik.so", {"GetPcbImporterDescription", "RecognisedPCBFile", "ImportFileIntoPcb"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto exports = DefinedExports(Module(c.file));
    EXPECT_EQ(Names(exports), c.names);
    EXPECT_EQ(exports.size(), Names(exports).size()) << "a name stands twice";
    for (const auto& e : exports) EXPECT_TRUE(e.Function) << e.Name << " is not a function";
  }
}

TEST(ModuleExports, TheHostModuleExportsItsPcbApiAndItsDocumentView) {
  const auto exports = DefinedExports(Module("libTarvex.so"));
  const auto names = Names(exports);
  EXPECT_EQ(names.count("Tarvex_Host"), 1u);
  EXPECT_EQ(names.count("PcbApi_CreateObject"), 1u);
  for (const auto& e : exports) {
    EXPECT_TRUE(e.Name == "Tarvex_Host" || e.Name.rfind("PcbApi_", 0) == 0) << e.Name;
    EXPECT_TRUE(e.Function) << e.Name << " is not a function";
  }
}

}  // namespace
