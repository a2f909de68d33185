#include "site/curl_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <vector>

#include "common/format.h"
#include "common/path_error.h"
#include "site/signal_notes.h"

extern char** environ;

namespace site {
namespace {

constexpr std::size_t kMaxErrorBytes = 64 * 1024;

// A pipe whose ends are closed when this goes, unless let go of before.
struct Pipe {
  std::array<int, 2> fds{-1, -1};  // read end, write end
  ~Pipe() {
    for (const int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  void close(int end) {
    if (fds[end] >= 0) ::close(fds[end]);
    fds[end] = -1;
  }
};

// Spawn settings freed however the spawn ends.
struct SpawnSettings {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
};

// Writes the text to the child's standard input. A child that already ended makes the write
// fail with EPIPE; the SIGPIPE that comes with it is held back on this thread and taken away,
// so it reaches neither the program nor its other threads. Nothing is reported: curl then fails
// on its own.
void write_input(int fd, std::string_view text) {
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  const timespec no_wait{0, 0};
  while (sigtimedwait(&pipe_signal, nullptr, &no_wait) == SIGPIPE) {
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// The children running now, for a program that ends while they run (end_curl_children).
constinit SignalNotes<pid_t, 16> running_children;

// Waits for the child to end, then reaps it. It is forgotten in between: ended but not yet
// reaped, its number can't be another process's, so a kill from end_curl_children never reaches
// a stranger.
Result<int> wait_for(pid_t child, int noted) {
  siginfo_t ended{};
  while (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0) {
    if (errno != EINTR) break;
  }
  running_children.forget(noted);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(curl_error(common::system_error(errno)));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Reads what is there; false at the end of the stream or on a failure.
bool read_some(int fd, std::string& into, std::size_t keep) {
  std::array<char, 65536> buffer{};
  const ssize_t n = ::read(fd, buffer.data(), buffer.size());
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  const std::size_t room = into.size() < keep ? keep - into.size() : 0;
  into.append(buffer.data(), std::min(room, static_cast<std::size_t>(n)));
  return true;
}

}  // namespace

Result<CurlOutcome> run_curl(std::span<const std::string> args, std::string_view input) {
  Pipe in, out, err;
  for (Pipe* pipe : {&in, &out, &err}) {
    if (::pipe2(pipe->fds.data(), O_CLOEXEC) != 0) return std::unexpected(curl_error(common::system_error(errno)));
  }

  SpawnSettings settings;
  posix_spawn_file_actions_adddup2(&settings.actions, in.fds[0], 0);
  posix_spawn_file_actions_adddup2(&settings.actions, out.fds[1], 1);
  posix_spawn_file_actions_adddup2(&settings.actions, err.fds[1], 2);
  posix_spawn_file_actions_addclosefrom_np(&settings.actions, 3);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&settings.attributes, &defaults);
  posix_spawnattr_setsigmask(&settings.attributes, &none);
  posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  std::string program = "curl";
  argv.push_back(program.data());
  std::vector<std::string> copies(args.begin(), args.end());
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, "curl", &settings.actions, &settings.attributes, argv.data(), environ);
  if (spawned != 0) return std::unexpected(curl_error(common::system_error(spawned)));
  const int noted = running_children.note(child);
  in.close(0);
  out.close(1);
  err.close(1);

  write_input(in.fds[1], input);
  in.close(1);

  CurlOutcome outcome;
  std::array<pollfd, 2> streams{pollfd{out.fds[0], POLLIN, 0}, pollfd{err.fds[0], POLLIN, 0}};
  bool too_large = false;
  while ((streams[0].fd >= 0 || streams[1].fd >= 0) && !too_large) {
    if (::poll(streams.data(), streams.size(), -1) < 0) {
      if (errno == EINTR) continue;
      const std::error_code error = common::system_error(errno);
      ::kill(child, SIGKILL);
      (void)wait_for(child, noted);
      return std::unexpected(curl_error(error));
    }
    for (std::size_t i = 0; i < streams.size(); ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      std::string& into = i == 0 ? outcome.out : outcome.err;
      if (!read_some(streams[i].fd, into, i == 0 ? kMaxAnswerBytes + 1 : kMaxErrorBytes)) streams[i].fd = -1;
    }
    too_large = outcome.out.size() > kMaxAnswerBytes;
  }
  if (too_large) ::kill(child, SIGKILL);
  const Result<int> code = wait_for(child, noted);
  if (too_large) return fail("the site's answer was larger than 16 MB");
  outcome.exit_code = TRY(code);
  return outcome;
}

void end_curl_children() {
  running_children.each([](pid_t child) { ::kill(child, SIGKILL); });
}

std::string curl_error(const std::error_code& error) { return common::format("curl: {}", error.message()); }

}  // namespace site
