// What an app carries so that it runs where the libraries it was built with aren't installed:
// its dynamic loader and every shared library the program links, found the way the loader
// found them for the running program.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace exports {

// The dynamic-linking facts of an ELF file.
struct ElfLinks {
  std::string interpreter;  // the dynamic loader it asks for; empty when it names none
  std::string soname;  // its own library name; empty for a program
  std::vector<std::string> needed;  // the libraries it links, in its order
  std::string search_path;  // where it says its libraries are (its run path), ":" between folders
};

// Reads the facts from a 64-bit little-endian ELF file. Fails with "{path}: {why}", also when
// the file isn't such an ELF file or its tables don't fit in it.
Result<ElfLinks> read_elf_links(const std::filesystem::path& file);

// A file an app carries: where it is now, and its name in the app's lib folder.
struct CarriedFile {
  std::filesystem::path source;
  std::string name;
};

// The program's dynamic loader first, then every library it links directly or through other
// libraries (what ldd lists), each as this process has it loaded. Fails when the program isn't
// a dynamically linked ELF program, or links a library this process hasn't loaded.
Result<std::vector<CarriedFile>> program_libraries(const std::filesystem::path& program);

// The files this process has mapped, in the order /proc/self/maps first names them.
std::vector<std::filesystem::path> mapped_files();

}  // namespace exports
