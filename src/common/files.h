// Whole files: written so that no one ever sees half of one, and read as UTF-8 text.
//
// write_file_atomically guarantees that the name holds either the old file or the whole new
// one, on the disk as well as in memory: the bytes go into a file with no name (O_TMPFILE) in
// the target's folder, or, where the file system has no such files, into a fresh temporary
// name beside the target; the file is flushed (fsync), linked or renamed into place, and the
// folder is flushed. A process that dies midway leaves no temporary file behind where unnamed
// files exist; a failure removes what it made. Replacing keeps the old file's mode. A link is
// followed and the file it leads to is replaced, never the link. A name held by anything but a
// plain file (a folder, a device, a FIFO, a socket) is refused and left untouched.
//
// Every failure reads "{path}: {reason}", the reason being the system's text ("No such file or
// directory", "File too large", "File exists") or "not a plain file, nothing written".
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace common {

struct WriteOptions {
  // Refuse ("File exists") when anything has the name already, even a dangling link, instead
  // of replacing it; no link is followed.
  bool only_new = false;
  // The path errors name, when it is not the target's (a caller may name the folder it made).
  const std::filesystem::path* named_in_errors = nullptr;
};

// Makes or replaces the file at path with exactly these bytes, as described above.
Result<void> write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                   WriteOptions options = {});
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text,
                                   WriteOptions options = {});

// The whole file as text. Fails with "{path}: {reason}" when it can't be opened or read (a
// folder gives "Is a directory") or, with "{path}: not UTF-8 text", when it isn't valid UTF-8.
Result<std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace common
