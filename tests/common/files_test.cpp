#include "common/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "common/format.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Every name in the folder, so a test sees any temporary file left behind.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(WriteFileAtomically, MakesReplacesAndFollowsLinks) {
  TempFolder temp;
  const fs::path& at = temp.path();

  ASSERT_TRUE(common::write_file_atomically(at / "new.txt", "first"));
  EXPECT_EQ(temp.read("new.txt"), "first");

  // Replacing keeps the old file's mode, and a shorter text leaves nothing of the longer one.
  temp.write("kept.bin", std::string(100'000, 'x'));
  fs::permissions(at / "kept.bin", fs::perms(0640));
  ASSERT_TRUE(common::write_file_atomically(at / "kept.bin", std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(temp.read("kept.bin"), "\x01\x02\x03");
  EXPECT_EQ(mode_of(at / "kept.bin"), 0640u);

  // A link (relative, through a second link) is followed: its target is replaced, the links stay.
  temp.write("sub/target.txt", "old");
  fs::create_symlink("sub/target.txt", at / "link1");
  fs::create_symlink("link1", at / "link2");
  ASSERT_TRUE(common::write_file_atomically(at / "link2", "through"));
  EXPECT_TRUE(fs::is_symlink(at / "link2"));
  EXPECT_EQ(temp.read("sub/target.txt"), "through");
  // A dangling link makes its target.
  fs::create_symlink("made.txt", at / "dangling");
  ASSERT_TRUE(common::write_file_atomically(at / "dangling", "made"));
  EXPECT_EQ(temp.read("made.txt"), "made");

  EXPECT_EQ(names_in(at), (std::set<std::string>{"new.txt", "kept.bin", "sub", "link1", "link2", "dangling", "made.txt"}));
  EXPECT_EQ(names_in(at / "sub"), (std::set<std::string>{"target.txt"}));
}

TEST(WriteFileAtomically, RefusesWhatIsNotAPlainFileAndTouchesNothing) {
  TempFolder temp;
  const fs::path& at = temp.path();
  fs::create_directories(at / "folder");
  ASSERT_EQ(::mkfifo((at / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", at / "device");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (at / "socket").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::set<std::string> before = names_in(at);

  for (const char* name : {"folder", "fifo", "device", "socket"}) {
    const auto written = common::write_file_atomically(at / name, "nothing");
    ASSERT_FALSE(written) << name;
    EXPECT_EQ(written.error(), (at / name).string() + ": not a plain file, nothing written");
  }
  ::close(sock);
  EXPECT_EQ(names_in(at), before);
  EXPECT_TRUE(fs::is_fifo(at / "fifo"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(WriteFileAtomically, FailuresNameThePathAndLeaveNothing) {
  TempFolder temp;
  const fs::path& at = temp.path();
  const auto missing = common::write_file_atomically(at / "no-such-folder" / "s.png", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (at / "no-such-folder" / "s.png").string() + ": No such file or directory");

  // Only a new file: anything at the name, even a dangling link, is refused; the error may name
  // another path than the file's.
  temp.write("taken.txt", "old");
  fs::create_symlink("nowhere", at / "dangling");
  for (const char* name : {"taken.txt", "dangling"}) {
    const auto written = common::write_file_atomically(at / name, "new", {.only_new = true});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), (at / name).string() + ": File exists");
  }
  EXPECT_EQ(temp.read("taken.txt"), "old");
  const fs::path shown = at / "game";
  const auto named = common::write_file_atomically(at / "taken.txt", "new", {.only_new = true, .named_in_errors = &shown});
  EXPECT_EQ(named.error_or(""), shown.string() + ": File exists");
  ASSERT_TRUE(common::write_file_atomically(at / "fresh.txt", "new", {.only_new = true}));
  EXPECT_EQ(temp.read("fresh.txt"), "new");
  EXPECT_EQ(names_in(at), (std::set<std::string>{"taken.txt", "dangling", "fresh.txt"}));
}

// In a child process whose files may not grow past 1,000 bytes, replaces a small file with a
// large one. With SIGXFSZ ignored the write fails; with its default action the process dies
// midway. Either way the old file is whole and no temporary file is left.
TEST(WriteFileAtomically, AWriteCutShortLeavesTheOldFileAndNoTemporary) {
  for (const bool dies : {false, true}) {
    TempFolder temp;
    temp.write("store.txt", "old");
    const fs::path path = temp.path() / "store.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit small{1000, 1000};
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      ::setrlimit(RLIMIT_FSIZE, &small);
      std::signal(SIGXFSZ, dies ? SIG_DFL : SIG_IGN);
      const auto written = common::write_file_atomically(path, std::string(5000, 'n'));
      const bool right = !written && written.error() == path.string() + ": File too large";
      ::_exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (dies) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write didn't fail with its reason";
    }
    EXPECT_EQ(temp.read("store.txt"), "old");
    EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"store.txt"}) << (dies ? "died" : "failed");
  }
}

TEST(ReadUtf8File, GivesTheTextOrSaysWhyNot) {
  TempFolder temp;
  temp.write("good.txt", "caf\xc3\xa9\n");
  temp.write("latin1.txt", "caf\xe9\n");
  fs::create_directories(temp.path() / "folder");
  // Nothing writes into the FIFO: a read that waited for a writer would never end.
  ASSERT_EQ(::mkfifo((temp.path() / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", temp.path() / "endless");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (temp.path() / "socket").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // A sparse file just past the limit: refused before a byte is read.
  ASSERT_EQ(::truncate((temp.write("huge.txt", ""), temp.path() / "huge.txt").c_str(),
                       static_cast<off_t>(common::kMaxReadBytes + 1)),
            0);
  EXPECT_EQ(common::read_utf8_file(temp.path() / "good.txt").value_or("?"), "caf\xc3\xa9\n");
  const struct {
    const char* name;
    const char* error;
  } failures[] = {
      {"latin1.txt", "not UTF-8 text"},
      {"folder", "not a plain file"},
      {"fifo", "not a plain file"},
      {"endless", "not a plain file"},
      {"socket", "not a plain file"},
      {"huge.txt", "larger than 256 MiB, not read"},
      {"missing.txt", "No such file or directory"},
  };
  for (const auto& [name, error] : failures) {
    EXPECT_EQ(common::read_utf8_file(temp.path() / name).error_or(""), (temp.path() / name).string() + ": " + error);
  }
  ::close(sock);
}

TEST(ReadFileAtMost, ReadsUpToTheLimitAndLeavesALargerFileUnread) {
  TempFolder temp;
  temp.write("four", "abcd");
  fs::create_symlink("/dev/zero", temp.path() / "endless");
  const auto read = [&](const fs::path& path, std::uint64_t limit) {
    const auto got = common::read_file_at_most(path, limit);
    if (!got) return got.error();
    return common::format("{} {}", got->size, got->bytes.value_or("unread"));
  };
  EXPECT_EQ(read(temp.path() / "four", 4), "4 abcd");
  EXPECT_EQ(read(temp.path() / "four", 3), "4 unread");
  EXPECT_EQ(read(temp.path() / "endless", 1), (temp.path() / "endless").string() + ": not a plain file");
  // The system's own files tell no size; they are read to their end all the same, and held to
  // the limit as they are read.
  EXPECT_NE(read("/proc/self/maps", common::kMaxReadBytes).find("[stack]"), std::string::npos);
  EXPECT_TRUE(read("/proc/self/maps", 1).ends_with(" unread"));
  EXPECT_EQ(common::read_file(temp.path() / "four").value_or(""), "abcd");
}

TEST(RemoveLeftoverTemporaries, TakesOnlyThoseOfProcessesThatAreGone) {
  TempFolder temp;
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const common::ProcessStamp self = common::this_process();
  ASSERT_NE(self.start, 0u);
  const std::string dead = common::format(".kestrune-{}-{}-3.tmp", gone, self.start + 1);
  // This process's id, but named by one that started at another time: another that had the id.
  const std::string reused = common::format(".kestrune-{}-1-0.tmp", self.id);
  const std::string alive = common::format(".kestrune-{}-{}-0.tmp", self.id, self.start);
  // The user's own files, whatever their names.
  const std::set<std::string> users = {common::format(".kestrune-{}-3.tmp", gone), ".kestrune-x-1.tmp", "store.kept",
                                       common::format(".kestrune-{}-1-3.tmp.keep", gone),
                                       common::format(".kestrune-{}-01-3.tmp", gone)};
  for (const std::string& name : users) temp.write(name, "x");
  for (const std::string& name : {dead, reused, alive}) temp.write(name, "x");
  fs::create_directory(temp.path() / common::format(".kestrune-{}-1-4.tmp", gone));
  common::remove_leftover_temporaries(temp.path());
  std::set<std::string> left = users;
  left.insert({alive, common::format(".kestrune-{}-1-4.tmp", gone)});
  EXPECT_EQ(names_in(temp.path()), left);
}

}  // namespace
