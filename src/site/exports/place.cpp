#include "site/exports/place.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <random>
#include <vector>

#include "common/files.h"
#include "common/format.h"
#include "common/path_error.h"
#include "site/exports/exports.h"

namespace exports {
namespace {

namespace fs = std::filesystem;

// The path with links and ".." resolved as far as it exists.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path full = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? fs::absolute(path, error).lexically_normal() : full;
}

// Whether `inner` is `outer` or lies below it, both resolved.
bool within(const fs::path& inner, const fs::path& outer) {
  auto a = inner.begin(), b = outer.begin();
  for (; b != outer.end(); ++a, ++b) {
    if (b->empty() && std::next(b) == outer.end()) break;  // a trailing separator
    if (a == inner.end() || *a != *b) return false;
  }
  return true;
}

// The hidden folders of exports, beside the target: ".kestrune-{kind}-{id}-{count}-{8 hex
// digits}", the id the process that made it. A folder is made under the kind "new", marked, and
// renamed to the kind that says what it holds ("export": the export being written; "earlier": the
// earlier one being taken away); before it is emptied it is renamed to the kind "gone". Each
// holds the mark, which names the folder under its kind of "export" or "earlier" and stamps its
// maker (common::ProcessStamp), and the export itself under the target's name. The mark is written
// before the folder takes that name and removed last, so a folder whose maker is gone is known for
// an export's scraps from its mark alone; one of the kinds "new" and "gone" left without its mark
// (its maker killed before the mark was written, or after it was removed) is known by being empty
// as well. Every other folder is someone else's, whatever its name.
constexpr std::string_view kMarkedKinds[] = {"export", "earlier"};
constexpr std::string_view kMaking = "new";
constexpr std::string_view kRemoving = "gone";
constexpr std::string_view kMarkName = ".kestrune-mark";
constexpr std::string_view kHiddenStart = ".kestrune-";

std::string mark_text(std::string_view folder_name, common::ProcessStamp maker) {
  return common::format("{}\n{} {}\n", folder_name, maker.id, maker.start);
}

// A hidden folder's name taken apart.
struct HiddenName {
  std::string_view kind;  // one of kMarkedKinds, kMaking or kRemoving
  pid_t maker = 0;
  std::string_view rest;  // "{id}-{count}-{8 hex digits}", which the folder keeps through its kinds
};

std::string hidden_name(std::string_view kind, std::string_view rest) {
  return common::format("{}{}-{}", kHiddenStart, kind, rest);
}

bool is_marked_kind(std::string_view kind) { return std::ranges::contains(kMarkedKinds, kind); }

// A name of exactly the shape hidden_folder_beside gives, in any of its kinds; none for any other.
std::optional<HiddenName> read_hidden_name(std::string_view name) {
  if (!name.starts_with(kHiddenStart)) return std::nullopt;
  name.remove_prefix(kHiddenStart.size());
  const std::string_view kind = name.substr(0, name.find('-'));
  if (!is_marked_kind(kind) && kind != kMaking && kind != kRemoving) return std::nullopt;
  if (name.size() == kind.size()) return std::nullopt;
  name.remove_prefix(kind.size() + 1);
  const std::string_view rest = name;
  const std::optional<std::uint64_t> id = common::take_number(name);
  if (!id || *id == 0 || *id > 99'999'999 || !name.starts_with('-')) return std::nullopt;
  name.remove_prefix(1);
  if (!common::take_number(name) || !name.starts_with('-')) return std::nullopt;
  name.remove_prefix(1);
  const bool hex = name.size() == 8 && std::ranges::all_of(name, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  if (!hex) return std::nullopt;
  return HiddenName{.kind = kind, .maker = static_cast<pid_t>(*id), .rest = rest};
}

// Whether the path is a folder of this user's (not a link).
bool own_folder(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// The process that made the folder, when it is an export's hidden folder: its name has the
// exact shape, it is a folder of this user's (not a link), and it holds the mark for that name.
std::optional<common::ProcessStamp> hidden_folder_maker(const fs::path& folder) {
  const std::string name = folder.filename().string();
  const std::optional<HiddenName> hidden = read_hidden_name(name);
  if (!hidden || !own_folder(folder)) return std::nullopt;
  const fs::path mark = folder / kMarkName;
  if (!is_plain_file(mark)) return std::nullopt;
  const auto read = common::read_file_at_most(mark, 256);
  if (!read || !read->bytes) return std::nullopt;
  const std::string_view text = *read->bytes;
  std::string_view start_text = text.substr(std::min(text.size(), text.rfind(' ') + 1));
  const std::optional<std::uint64_t> start = common::take_number(start_text);
  if (!start) return std::nullopt;
  const common::ProcessStamp maker{.id = hidden->maker, .start = *start};
  // A folder of a marked kind holds the mark of its own name; one being made or removed, the mark
  // of the name it has as an export's or an earlier export's.
  for (const std::string_view kind : kMarkedKinds) {
    if (is_marked_kind(hidden->kind) && kind != hidden->kind) continue;
    if (text == mark_text(hidden_name(kind, hidden->rest), maker)) return maker;
  }
  return std::nullopt;
}

// Whether renameat2 failed for want of the flag it was given (a file system that can't swap two
// names, or refuse to replace one).
bool flag_unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Renames, never over anything that has the new name (an empty folder would be replaced): 0 or
// errno.
int rename_anew(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (!flag_unsupported(errno)) return errno;
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Removes a hidden folder: renamed to the kind "gone" first, then what it holds, then the mark,
// then the folder, so that one stopped at any step is still known for an export's, by its mark or,
// once that is gone, by being an empty folder of that kind. Fails with clear_destination's text.
Result<void> remove_hidden_folder(const fs::path& folder) {
  fs::path at = folder;
  if (const std::optional<HiddenName> hidden = read_hidden_name(folder.filename().string());
      hidden && hidden->kind != kRemoving) {
    const fs::path removing = folder.parent_path() / hidden_name(kRemoving, hidden->rest);
    if (rename_anew(folder, removing) == 0) at = removing;
  }
  std::error_code error;
  std::vector<fs::path> held;
  for (fs::directory_iterator entry(at, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename() != kMarkName) held.push_back(entry->path());
  }
  for (const fs::path& path : held) TRY(clear_destination(path));
  TRY(clear_destination(at / kMarkName));
  return clear_destination(at);
}

// Removes the hidden folders beside the target that exports whose process is gone left (one
// killed while writing, or before it took an earlier export away, or while it made or removed a
// hidden folder): each is as big as an export, or an empty folder, and nothing else would ever
// remove it. Those of running exports and everything that isn't an export's hidden folder stay;
// failures are ignored.
void remove_scraps_beside(const fs::path& target) {
  std::error_code error;
  for (fs::directory_iterator at(target.parent_path(), error), end; !error && at != end; at.increment(error)) {
    if (const std::optional<common::ProcessStamp> maker = hidden_folder_maker(at->path())) {
      if (common::process_gone(*maker)) (void)remove_hidden_folder(at->path());
      continue;
    }
    // Made or removed without its mark: only ever an empty folder (rmdir takes nothing else), the
    // mark's own temporary file aside where a file system wrote it under a name.
    const std::optional<HiddenName> hidden = read_hidden_name(at->path().filename().string());
    if (!hidden || is_marked_kind(hidden->kind) || !own_folder(at->path())) continue;
    if (!common::process_gone({.id = hidden->maker, .start = 0})) continue;
    if (hidden->kind == kMaking) common::remove_leftover_temporaries(at->path());
    ::rmdir(at->path().c_str());
  }
}

}  // namespace

Result<fs::path> hidden_folder_beside(const fs::path& target, std::string_view what) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const common::ProcessStamp self = common::this_process();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string rest = common::format("{}-{}-{:08x}", self.id, counter.fetch_add(1), random());
    const fs::path making = target.parent_path() / hidden_name(kMaking, rest);
    const fs::path folder = target.parent_path() / hidden_name(what, rest);
    if (::mkdir(making.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return common::fail_at(target, common::system_error(errno));
    }
    const fs::path mark = making / kMarkName;
    auto marked = common::write_file_atomically(mark, mark_text(folder.filename().string(), self),
                                                {.only_new = true, .named_in_errors = &target});
    const int named = marked ? rename_anew(making, folder) : 0;
    if (!marked || named != 0) {
      std::error_code ignored;
      fs::remove_all(making, ignored);
      if (!marked) return std::unexpected(marked.error());
      if (named == EEXIST) continue;
      return common::fail_at(target, common::system_error(named));
    }
    return folder;
  }
  return common::fail_at(target, common::system_error(EEXIST));
}

namespace {

// Whether the target may receive the export: nothing there, an empty folder, or an earlier export.
bool may_replace(const fs::path& target, const EarlierExport& is_earlier) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(target, error);
  if (status.type() == fs::file_type::not_found) return true;
  if (status.type() != fs::file_type::directory) return false;
  return fs::is_empty(target, error) || is_earlier(target);
}

// The refusal of a target that holds something other than an earlier export.
std::unexpected<std::string> not_an_earlier_export(const fs::path& target) {
  return fail("{} is there and isn't an earlier export: nothing was changed; move it away or export somewhere else",
              common::shown_path(target));
}

// Puts back what came out of the target into the hidden folder (swapped with the export, or
// stepped aside), and fails with the refusal. What can't go back stays where it is, the hidden
// folder's mark taken away so that no export ever removes it, and the failure says where it is.
std::unexpected<std::string> put_back(const fs::path& hidden, const fs::path& target, bool swapped) {
  const fs::path out = hidden / target.filename();
  const int put = swapped ? ::renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE)
                          : ::rename(out.c_str(), target.c_str());
  if (put != 0) {
    const int why = errno;
    ::unlink((hidden / kMarkName).c_str());
    return fail("{} came there while the export was written and couldn't be put back: it is in {} ({})",
                common::shown_path(target), common::shown_path(hidden), common::system_error(why).message());
  }
  (void)remove_hidden_folder(hidden);
  return not_an_earlier_export(target);
}

// Puts the written export at the target, which held nothing, an empty folder or an earlier export
// when it was looked at before writing. Whatever stands there by now comes out first (a folder
// made at the target meanwhile: a paste, a sync, an archive unpacked) and is looked at again:
// only an empty folder or an earlier export is removed; anything else goes back and the export
// fails with the refusal. The written export lies in a hidden folder, which goes with it, as it
// does on a failure.
Result<void> swap_into_place(const fs::path& hidden, const fs::path& target, const EarlierExport& is_earlier) {
  const fs::path written = hidden / target.filename();
  const auto failed = [&](int why) {
    (void)remove_hidden_folder(hidden);
    return common::fail_at(target, common::system_error(why));
  };
  if (::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    (void)remove_hidden_folder(hidden);  // only its mark is left
    return {};
  }
  if (errno == EEXIST) {
    if (::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
      // What was at the target is in the hidden folder now, under the target's name.
      if (!may_replace(written, is_earlier)) return put_back(hidden, target, true);
      return remove_hidden_folder(hidden);
    }
  }
  if (!flag_unsupported(errno)) return failed(errno);

  // A file system that can't swap two names: what is at the target steps aside first.
  std::error_code error;
  if (fs::symlink_status(target, error).type() == fs::file_type::not_found) {
    // A rename replaces an empty folder at most.
    if (::rename(written.c_str(), target.c_str()) != 0) return failed(errno);
    (void)remove_hidden_folder(hidden);
    return {};
  }
  const Result<fs::path> aside = hidden_folder_beside(target, "earlier");
  if (!aside) {
    (void)remove_hidden_folder(hidden);
    return std::unexpected(aside.error());
  }
  const fs::path earlier = *aside / target.filename();
  if (::rename(target.c_str(), earlier.c_str()) != 0) {
    const int why = errno;
    (void)remove_hidden_folder(*aside);
    return failed(why);
  }
  if (!may_replace(earlier, is_earlier)) {
    (void)remove_hidden_folder(hidden);
    return put_back(*aside, target, false);
  }
  if (::rename(written.c_str(), target.c_str()) != 0) {
    const int why = errno;
    ::rename(earlier.c_str(), target.c_str());
    (void)remove_hidden_folder(*aside);
    return failed(why);
  }
  TRY(remove_hidden_folder(hidden));
  return remove_hidden_folder(*aside);
}

}  // namespace

bool is_plain_file(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

Result<std::uint64_t> export_in_place(const fs::path& target, const fs::path& game_folder,
                                      const EarlierExport& is_earlier, const ExportWriter& write) {
  const fs::path place = resolved(target), game = resolved(game_folder);
  if (within(place, game) || within(game, place)) {
    return fail("{} and the game's folder {} overlap: export somewhere else", common::shown_path(target), common::shown_path(game_folder));
  }
  if (!may_replace(target, is_earlier)) return not_an_earlier_export(target);
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  if (error) return common::fail_at(target, error);

  remove_scraps_beside(target);
  const fs::path hidden = TRY(hidden_folder_beside(target, "export"));
  // Made with the mode any new folder gets (0777 less the umask), not a private one: the export
  // is renamed into place as it is, and others must be able to open it.
  const fs::path written = hidden / target.filename();
  Result<std::uint64_t> bytes =
      ::mkdir(written.c_str(), 0777) == 0 ? write(written) : common::fail_at(target, common::system_error(errno));
  if (!bytes) {
    (void)remove_hidden_folder(hidden);
    return bytes;
  }
  TRY(swap_into_place(hidden, target, is_earlier));
  return bytes;
}

}  // namespace exports
