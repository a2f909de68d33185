#include "site/exports/libraries.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <sstream>

#include "common/files.h"
#include "common/path_error.h"
#include "common/utf8.h"

namespace exports {
namespace {

namespace fs = std::filesystem;

// An open file read at offsets, every read checked against the file's size. It is opened as
// every file the program reads is (common/files.h), and only a plain file is read.
class ElfFile {
 public:
  explicit ElfFile(const fs::path& path) : fd_(::open(path.c_str(), common::read_open_flags())) {
    struct stat info {};
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0) {
      plain_ = S_ISREG(info.st_mode);
      size_ = static_cast<std::uint64_t>(info.st_size);
    }
  }
  ~ElfFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  bool is_plain() const { return plain_; }

  // `count` bytes from `offset`, or false when they aren't all in the file.
  bool read(std::uint64_t offset, void* into, std::uint64_t count) const {
    if (offset > size_ || count > size_ - offset) return false;
    auto* bytes = static_cast<char*>(into);
    while (count > 0) {
      const ssize_t n = ::pread(fd_, bytes, static_cast<std::size_t>(count), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes += n;
      offset += static_cast<std::uint64_t>(n);
      count -= static_cast<std::uint64_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  bool plain_ = false;
  std::uint64_t size_ = 0;
};

// The file offset of a loaded address, through the segment that holds it.
std::optional<std::uint64_t> offset_of(const std::vector<Elf64_Phdr>& segments, std::uint64_t address) {
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address - segment.p_vaddr < segment.p_filesz) {
      return address - segment.p_vaddr + segment.p_offset;
    }
  }
  return std::nullopt;
}

// The text at `at` in the string table, which must end inside it.
std::optional<std::string> table_text(const std::string& table, std::uint64_t at) {
  if (at >= table.size()) return std::nullopt;
  const std::size_t end = table.find('\0', static_cast<std::size_t>(at));
  if (end == std::string::npos) return std::nullopt;
  return table.substr(static_cast<std::size_t>(at), end - static_cast<std::size_t>(at));
}

// Where this process's libraries are: each loaded ELF file by its library name, and the
// folders they were loaded from, in the order they were first mapped.
struct LoadedLibraries {
  std::map<std::string, fs::path> by_name;
  std::vector<fs::path> folders;
};

LoadedLibraries loaded_libraries() {
  LoadedLibraries loaded;
  for (const fs::path& file : mapped_files()) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) continue;  // devices and memory files map too
    const Result<ElfLinks> links = read_elf_links(file);
    if (!links || links->soname.empty()) continue;
    loaded.by_name.emplace(links->soname, file);
    if (std::ranges::find(loaded.folders, file.parent_path()) == loaded.folders.end()) {
      loaded.folders.push_back(file.parent_path());
    }
  }
  return loaded;
}

// The folders a file's own search path names, "$ORIGIN" being the folder it lies in.
std::vector<fs::path> search_folders(const ElfLinks& file, const fs::path& origin) {
  std::vector<fs::path> folders;
  std::string_view rest = file.search_path;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
    for (const std::string_view word : {"${ORIGIN}", "$ORIGIN"}) {
      for (std::size_t at = folder.find(word); at != std::string::npos; at = folder.find(word)) {
        folder.replace(at, word.size(), origin.string());
      }
    }
    if (!folder.empty()) folders.emplace_back(folder);
  }
  return folders;
}

}  // namespace

Result<ElfLinks> read_elf_links(const fs::path& path) {
  const ElfFile file(path);
  if (!file.is_open()) return common::fail_at(path, std::strerror(errno));
  if (!file.is_plain()) return common::not_a_plain_file(path);
  Elf64_Ehdr header{};
  const bool elf64 = file.read(0, &header, sizeof header) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
                     header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_ident[EI_DATA] == ELFDATA2LSB &&
                     header.e_phentsize == sizeof(Elf64_Phdr);
  if (!elf64) return common::fail_at(path, "not a 64-bit ELF file");
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!file.read(header.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr))) {
    return common::fail_at(path, "its program headers lie outside it");
  }

  ElfLinks links;
  std::vector<Elf64_Dyn> dynamic;
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_type == PT_INTERP) {
      std::string name(static_cast<std::size_t>(std::min<std::uint64_t>(segment.p_filesz, 4096)), '\0');
      if (!file.read(segment.p_offset, name.data(), name.size())) return common::fail_at(path, "its loader's name lies outside it");
      links.interpreter = name.substr(0, name.find('\0'));
    } else if (segment.p_type == PT_DYNAMIC) {
      dynamic.resize(static_cast<std::size_t>(std::min<std::uint64_t>(segment.p_filesz / sizeof(Elf64_Dyn), 65536)));
      if (!file.read(segment.p_offset, dynamic.data(), dynamic.size() * sizeof(Elf64_Dyn))) {
        return common::fail_at(path, "its dynamic section lies outside it");
      }
    }
  }

  std::uint64_t table_address = 0, table_size = 0;
  for (const Elf64_Dyn& entry : dynamic) {
    if (entry.d_tag == DT_STRTAB) table_address = entry.d_un.d_ptr;
    if (entry.d_tag == DT_STRSZ) table_size = entry.d_un.d_val;
  }
  if (dynamic.empty() || table_size == 0) return links;
  const std::optional<std::uint64_t> table_offset = offset_of(segments, table_address);
  std::string table(static_cast<std::size_t>(std::min<std::uint64_t>(table_size, 1 << 24)), '\0');
  if (!table_offset || !file.read(*table_offset, table.data(), table.size())) {
    return common::fail_at(path, "its string table lies outside it");
  }
  for (const Elf64_Dyn& entry : dynamic) {
    if (entry.d_tag == DT_NULL) break;
    if (entry.d_tag != DT_NEEDED && entry.d_tag != DT_SONAME && entry.d_tag != DT_RUNPATH && entry.d_tag != DT_RPATH) {
      continue;
    }
    const std::optional<std::string> name = table_text(table, entry.d_un.d_val);
    if (!name) return common::fail_at(path, "a library name lies outside its string table");
    if (entry.d_tag == DT_NEEDED) {
      links.needed.push_back(*name);
    } else if (entry.d_tag == DT_SONAME) {
      links.soname = *name;
    } else {
      links.search_path = *name;
    }
  }
  return links;
}

std::vector<fs::path> mapped_files() {
  std::vector<fs::path> files;
  std::set<std::string> seen;
  std::istringstream maps(common::read_file("/proc/self/maps").value_or(""));
  std::string line;
  while (std::getline(maps, line)) {
    // address perms offset device inode, then the path from its first "/".
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string file = line.substr(slash);
    if (file.ends_with(" (deleted)") || !seen.insert(file).second) continue;
    files.emplace_back(file);
  }
  return files;
}

Result<std::vector<CarriedFile>> program_libraries(const fs::path& program) {
  const ElfLinks links = TRY(read_elf_links(program));
  const std::string shown = common::shown_path(program);
  if (links.interpreter.empty()) return fail("{} isn't a dynamically linked program", shown);

  // A library this process has loaded is taken from where it was loaded. One it hasn't (the
  // program links more than this process) is looked for as the loader would: in the folders
  // the linking file names, then in the folders this process's libraries came from.
  const LoadedLibraries loaded = loaded_libraries();
  const auto find = [&](const std::string& name, const std::vector<fs::path>& folders_first) -> Result<fs::path> {
    // Each goes into the app's lib folder under this name, so it must be a plain file name.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
      return fail("{} links {}, which isn't a library name", shown, common::valid_utf8(name));
    }
    if (const auto found = loaded.by_name.find(name); found != loaded.by_name.end()) return found->second;
    for (const auto* folders : {&folders_first, &loaded.folders}) {
      for (const fs::path& folder : *folders) {
        std::error_code error;
        if (fs::is_regular_file(folder / name, error)) return folder / name;
      }
    }
    return fail("{} links {}, which isn't found beside this program's libraries", shown, name);
  };

  std::vector<CarriedFile> carried;
  const std::string loader = fs::path(links.interpreter).filename().string();
  carried.push_back({TRY(find(loader, {})), loader});

  // Breadth first, as ldd lists them: each name with the folders its linking file names.
  std::set<std::string> taken = {loader};
  std::deque<std::pair<std::string, std::vector<fs::path>>> waiting;
  const auto wait_for = [&](const ElfLinks& file, const fs::path& origin) {
    for (const std::string& name : file.needed) waiting.emplace_back(name, search_folders(file, origin));
  };
  wait_for(links, program.parent_path());
  while (!waiting.empty()) {
    const auto [name, folders] = std::move(waiting.front());
    waiting.pop_front();
    if (!taken.insert(name).second) continue;
    const fs::path file = TRY(find(name, folders));
    carried.push_back({file, name});
    wait_for(TRY(read_elf_links(file)), file.parent_path());
  }
  return carried;
}

}  // namespace exports
