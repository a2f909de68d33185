#include "js/page_memory.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/files.h"
#include "common/format.h"
#include "val/write.h"

namespace js {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// What a page past its bound may still take: the error its script is stopped with, and what the
// script makes before the engine's next check stops it.
constexpr std::size_t kRoomToStop = 4 * kMiB;
constexpr std::size_t kLeastBound = 256 * kMiB;
constexpr std::size_t kMostBound = std::size_t{4} << 30;

// A file of the system's own (/proc, /sys), or none.
std::optional<std::string> system_file(const std::filesystem::path& path) {
  auto read = common::read_file_at_most(path, 64 << 10);
  if (!read || !read->bytes) return std::nullopt;
  return std::move(*read->bytes);
}

// The number a file of the control groups holds: none for "max" (no limit) or anything else.
std::optional<std::size_t> limit_in(const std::filesystem::path& path) {
  const std::optional<std::string> text = system_file(path);
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  const std::optional<std::uint64_t> number = common::take_number(digits);
  if (!number || !(digits.empty() || digits == "\n")) return std::nullopt;
  return static_cast<std::size_t>(*number);
}

// The least limit of the group at `path` below `top` (a folder of /sys/fs/cgroup) and of the
// groups above it, each in its file `name`; 0 where none has one.
std::size_t least_limit(const std::filesystem::path& top, std::string_view path, std::string_view name) {
  std::size_t least = 0;
  std::filesystem::path group = top;
  if (const std::filesystem::path below = std::filesystem::path(path).relative_path(); !below.empty()) group /= below;
  for (;; group = group.parent_path()) {
    if (const std::optional<std::size_t> limit = limit_in(group / name); limit && *limit != 0) {
      least = least == 0 ? *limit : std::min(least, *limit);
    }
    if (group == top || group.parent_path() == group) break;
  }
  return least;
}

// The memory limit of the program's control group and those above it (cgroup v2's memory.max,
// v1's memory.limit_in_bytes); 0 when none is set or none can be read.
std::size_t control_group_limit() {
  const std::optional<std::string> groups = system_file("/proc/self/cgroup");
  if (!groups) return 0;
  std::size_t least = 0;
  const auto take = [&least](std::size_t limit) {
    if (limit != 0) least = least == 0 ? limit : std::min(least, limit);
  };
  std::string_view lines = *groups;
  while (!lines.empty()) {
    const std::string_view line = lines.substr(0, lines.find('\n'));
    lines.remove_prefix(std::min(lines.size(), line.size() + 1));
    // "{number}:{controllers}:{path}"; v2's one line has no controllers.
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (controllers.empty()) {
      take(least_limit("/sys/fs/cgroup", path, "memory.max"));
      take(least_limit("/sys/fs/cgroup/unified", path, "memory.max"));
    } else if (("," + std::string(controllers) + ",").contains(",memory,")) {
      take(least_limit("/sys/fs/cgroup/memory", path, "memory.limit_in_bytes"));
    }
  }
  return least;
}

// The machine's memory from /proc/meminfo's MemTotal; 0 when it can't be read.
std::size_t machine_memory() {
  const std::optional<std::string> info = system_file("/proc/meminfo");
  if (!info) return 0;
  constexpr std::string_view kTotal = "MemTotal:";
  const std::size_t at = info->find(kTotal);
  if (at == std::string::npos) return 0;
  std::string_view rest = std::string_view(*info).substr(at + kTotal.size());
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(' ')));
  const std::optional<std::uint64_t> kib = common::take_number(rest);
  return kib && *kib < (std::uint64_t{1} << 50) ? static_cast<std::size_t>(*kib) << 10 : 0;
}

}  // namespace

bool PageMemory::admits(std::size_t bytes) {
  if (stopping_ != nullptr && stopping_->load(std::memory_order_relaxed)) return false;
  if (most_ == 0 || bytes == 0) return true;
  const std::size_t limit = passed_ ? most_ + kRoomToStop : most_;
  if (bytes <= limit && used_ <= limit - bytes) return true;
  passed_ = true;
  return false;
}

bool PageMemory::charge(std::size_t bytes) {
  if (!admits(bytes)) return false;
  took(bytes);
  return true;
}

PageMemory* PageMemory::of(JSRuntime* rt) { return static_cast<PageMemory*>(JS_GetRuntimeOpaque(rt)); }

bool charge_page(JSContext* ctx, std::size_t bytes) {
  PageMemory* memory = PageMemory::of(ctx);
  if (memory == nullptr || memory->charge(bytes)) return true;
  JS_ThrowOutOfMemory(ctx);
  return false;
}

void release_page(JSRuntime* rt, std::size_t bytes) {
  if (PageMemory* memory = PageMemory::of(rt)) memory->gave_back(bytes);
}

std::size_t page_memory_bound_of(std::size_t machine, std::size_t group_limit) {
  std::size_t usable = machine;
  if (group_limit != 0) usable = usable == 0 ? group_limit : std::min(usable, group_limit);
  if (usable == 0) return kLeastBound;  // nothing could be read
  return std::clamp(usable / 2, kLeastBound, kMostBound);
}

std::size_t page_memory_bound() {
  static const std::size_t kBound = page_memory_bound_of(machine_memory(), control_group_limit());
  return kBound;
}

std::string memory_text(std::size_t most) {
  return common::format("the page took more than {} MiB of memory",
                        val::number_text(static_cast<double>(most) / static_cast<double>(kMiB)));
}

}  // namespace js
