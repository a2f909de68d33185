// Whole files: written so that no one ever sees half of one, and read as UTF-8 text.
//
// write_file_atomically guarantees that the name holds either the old file or the whole new
// one, on the disk as well as in memory: the bytes go into a file with no name (O_TMPFILE) in
// the target's folder, or, where the file system has no such files, into a fresh temporary
// name beside the target; the file is flushed (fsync), linked or renamed into place, and the
// folder is flushed. A process that dies midway leaves no temporary file behind where unnamed
// files exist; a failure removes what it made. Replacing keeps the old file's mode. A link is
// followed and the file it leads to is replaced, never the link, unless the options say
// otherwise. A name held by anything but a plain file or a link (a folder, a device, a FIFO, a
// socket) is refused and left untouched.
//
// Every failure reads "{path}: {reason}", the reason being the system's text ("No such file or
// directory", "File too large", "File exists") or "not a plain file, nothing written".
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace common {

struct WriteOptions {
  // Refuse ("File exists") when anything has the name already, even a dangling link, instead
  // of replacing it; no link is followed.
  bool only_new = false;
  // Follow no link: a link at the name is replaced by the file, never the file it leads to, and
  // a folder that is a link itself is refused ("Too many levels of symbolic links"), so that the
  // file lands in the folder named and nowhere else.
  bool within_folder = false;
  // The path errors name, when it is not the target's (a caller may name the folder it made).
  const std::filesystem::path* named_in_errors = nullptr;
};

// Makes or replaces the file at path with exactly these bytes, as described above.
Result<void> write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                   WriteOptions options = {});
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view text,
                                   WriteOptions options = {});

// A process told apart from every other that had or will have its id: the id, and when it
// started (clock ticks after the boot, the 22nd field of /proc/{id}/stat; 0 when that couldn't
// be read). What the program leaves on a disk while it works names its maker this way, so that
// what a killed process left is told from what a running one, or a later one of the same id,
// holds.
struct ProcessStamp {
  pid_t id = 0;
  std::uint64_t start = 0;
};

// This process's stamp.
ProcessStamp this_process();

// Whether the stamped process has ended: no process has its id any more, or the one that has
// it started at another time. A process of another user counts as there, and so does one whose
// start can't be read or wasn't known.
bool process_gone(ProcessStamp process);

// Reads the digits that begin `text` as a number and takes them off it: none when it doesn't
// begin with one, begins with a 0 followed by more digits, or holds more than 19 digits.
std::optional<std::uint64_t> take_number(std::string_view& text);

// Removes from the folder the temporary files of writers whose process is gone (a process
// killed between naming its temporary file and renaming it over the target leaves one): plain
// files of this user's whose name has the exact shape write_file_atomically gives them,
// ".kestrune-{id}-{start}-{count}.tmp" with the stamp of the process that made them. Those of
// running processes and every other file stay, whatever its name. Failures are ignored.
void remove_leftover_temporaries(const std::filesystem::path& folder);

// Every file the program reads goes through the readers below, which keep one set of rules: a
// file is opened without blocking (a FIFO would wait for a writer) and without taking a
// terminal as the program's own, anything but a plain file is refused without waiting, and its
// size is looked at before a byte of it is read (a file that grows while it is read is held to
// the same limit).

// The largest file read whole: anything larger is refused before a byte of it is read.
inline constexpr std::uint64_t kMaxReadBytes = std::uint64_t{256} << 20;

// What a read held to a limit found.
struct BoundedRead {
  std::uint64_t size = 0;  // the bytes read, or the file's size when it was left unread
  std::optional<std::string> bytes;  // none: larger than the limit, left unread
};

// The plain file's bytes when it holds at most `limit` of them; a larger one is left unread,
// which is no failure. Fails with "{path}: {reason}" when it can't be opened or read, or with
// "{path}: not a plain file" for a folder, FIFO, device or socket.
Result<BoundedRead> read_file_at_most(const std::filesystem::path& path, std::uint64_t limit);

// The whole plain file's bytes. Fails as read_file_at_most does, and with
// "{path}: larger than 256 MiB, not read".
Result<std::string> read_file(const std::filesystem::path& path);

// The whole file as text. Fails as read_file does, and with "{path}: not UTF-8 text".
Result<std::string> read_utf8_file(const std::filesystem::path& path);

// How files are opened for reading, for a caller that must open the file itself (below a
// folder it holds open, say).
int read_open_flags();

// read_file_at_most and read_utf8_file for a file the caller opened with read_open_flags();
// the descriptor is closed here whatever happens, and errors name `path`.
Result<BoundedRead> read_opened_at_most(int fd, const std::filesystem::path& path, std::uint64_t limit);
Result<std::string> read_utf8_opened(int fd, const std::filesystem::path& path);
// The error of such an open that failed with the system's `error` (a socket, which can't be
// opened at all, is "not a plain file" too).
std::unexpected<std::string> read_open_failure(const std::filesystem::path& path, int error);

// "{path}: not a plain file": what a read that takes only plain files says of anything else.
std::unexpected<std::string> not_a_plain_file(const std::filesystem::path& path);

}  // namespace common
