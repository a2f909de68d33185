// The studio program run as a person runs it, on the test's X server: started with its own home
// folder and working folder, its standard output read line by line as it comes, its window found,
// clicked and typed into (xdotool, through the X test extension) and closed as a window manager
// closes a window (WM_DELETE_WINDOW).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/format.h"
#include "support/command_output.h"
#include "support/temp_folder.h"

namespace studio_window_test {

using namespace std::chrono_literals;

inline std::string output_of(const std::string& command) { return command_output(command); }

class StudioProgram {
 public:
  // Starts build/kestrune with the arguments, HOME set to `home` (APPDATA and USERPROFILE unset),
  // in the working folder `cwd`; its standard error goes to `err`.
  StudioProgram(const std::vector<std::string>& args, const std::filesystem::path& home,
                const std::filesystem::path& cwd, const std::filesystem::path& err) {
    int out[2];
    if (::pipe(out) != 0) return;
    std::vector<std::string> argv{std::string(KESTRUNE_BINARY_DIR) + "/kestrune"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(err_fd, 2);
      ::close(out[0]);
      ::close(out[1]);
      if (::chdir(cwd.c_str()) != 0) ::_exit(127);
      ::setenv("HOME", home.c_str(), 1);
      ::unsetenv("APPDATA");
      ::unsetenv("USERPROFILE");
      std::vector<char*> pointers;
      for (std::string& arg : argv) pointers.push_back(arg.data());
      pointers.push_back(nullptr);
      ::execv(pointers[0], pointers.data());
      ::_exit(127);
    }
    ::close(out[1]);
    reader_ = std::thread([this, fd = out[0]] { read_lines(fd); });
  }

  ~StudioProgram() {
    if (pid_ > 0 && !code_) {
      ::kill(pid_, SIGKILL);
      wait_exit(10s);
    }
    if (reader_.joinable()) reader_.join();
  }

  StudioProgram(const StudioProgram&) = delete;
  StudioProgram& operator=(const StudioProgram&) = delete;

  pid_t pid() const { return pid_; }

  // Waits until a line equal to `line` has been written (after the ones already waited for).
  bool wait_line(const std::string& line, std::chrono::seconds timeout = 30s) {
    std::unique_lock hold(lock_);
    bool found = false;
    changed_.wait_for(hold, timeout, [&] {
      for (; seen_ < lines_.size() && !found; ++seen_) found = lines_[seen_] == line;
      return found || ended_;
    });
    return found;
  }

  // Waits until a line starting with `start` has been written; gives it.
  std::optional<std::string> wait_line_starting(const std::string& start, std::chrono::seconds timeout = 30s) {
    std::unique_lock hold(lock_);
    std::optional<std::string> found;
    changed_.wait_for(hold, timeout, [&] {
      for (; seen_ < lines_.size() && !found; ++seen_) {
        if (lines_[seen_].starts_with(start)) found = lines_[seen_];
      }
      return found.has_value() || ended_;
    });
    return found;
  }

  // Every line written so far, one after another.
  std::string all_lines() {
    const std::scoped_lock hold(lock_);
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    return text;
  }

  // The exit code once the program has ended, or none after the timeout.
  std::optional<int> wait_exit(std::chrono::seconds timeout = 30s) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    while (!code_ && std::chrono::steady_clock::now() < give_up) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    return code_;
  }

 private:
  void read_lines(int fd) {
    std::string pending;
    std::array<char, 4096> buffer{};
    while (true) {
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got <= 0) break;
      pending.append(buffer.data(), static_cast<size_t>(got));
      const std::scoped_lock hold(lock_);
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        lines_.push_back(pending.substr(0, end));
      }
      changed_.notify_all();
    }
    ::close(fd);
    const std::scoped_lock hold(lock_);
    ended_ = true;
    changed_.notify_all();
  }

  pid_t pid_ = -1;
  std::optional<int> code_;
  std::thread reader_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  size_t seen_ = 0;
  bool ended_ = false;
};

// A way a test ends a program, in a table of cases: which program, and SIGTERM or its window's
// close button.
struct ClosingRow {
  const char* what;
  bool studio;
  bool signal;
};

// Whether one of the process's threads sleeps where no signal reaches it ("D" in its stat) on
// every look for a second on end (a moment's wait for a disk is no such sleep), within the timeout.
inline bool waits_in_kernel(pid_t pid, std::chrono::seconds timeout) {
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  std::string sleeper;  // the thread seen sleeping, and since when
  auto since = std::chrono::steady_clock::now();
  do {
    std::string found;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(common::format("/proc/{}/task", pid), error)) {
      const std::string stat = read_file_text(task.path() / "stat");
      const std::size_t name_end = stat.rfind(") ");
      if (name_end == std::string::npos || stat.compare(name_end + 2, 1, "D") != 0) continue;
      found = task.path().filename().string();
      if (found == sleeper) break;
    }
    if (found.empty() || found != sleeper) {
      sleeper = found;
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since >= 1s) {
      return true;
    }
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < give_up);
  return false;
}

// The first window whose name matches the pattern, waiting for it to be mapped.
inline unsigned long find_window(const std::string& name) {
  const std::string id = output_of(common::format("timeout 30 xdotool search --sync --onlyvisible --name '{}' | head -1", name));
  return std::strtoul(id.c_str(), nullptr, 10);
}

// Moves the pointer to (x, y) in the window (the keyboard follows the pointer on a bare X
// server) and clicks the left button there.
inline void click_at(unsigned long window, float x, float y) {
  output_of(common::format("timeout 30 xdotool mousemove --window {} {:.0f} {:.0f} sleep 0.1 click 1 sleep 0.2", window, x, y));
}

// Presses keys through the X test extension ("ctrl+v", "Return").
inline void press_keys(const std::string& keys) { output_of(common::format("timeout 30 xdotool key {} sleep 0.2", keys)); }

// Asks the window to close, as a window manager's close button does (studio_program.cpp: the X
// library's names stay out of the test files, which the GPU's headers share).
void close_window(unsigned long window);

// Waits until the window is no longer on the X server (destroyed, or its client gone), or, when
// `hidden_is_gone`, no longer shown (unmapped) either; gives whether it went within the timeout.
bool wait_window_gone(unsigned long window, std::chrono::milliseconds timeout, bool hidden_is_gone = false);

// Ends the program as the row says and gives how long its window took to go from the screen; none
// when it was still there fifteen seconds on.
inline std::optional<std::chrono::steady_clock::duration> close_and_time(const ClosingRow& row, pid_t program,
                                                                        unsigned long window) {
  const auto asked = std::chrono::steady_clock::now();
  if (row.signal) {
    ::kill(program, SIGTERM);
  } else {
    close_window(window);
  }
  if (!wait_window_gone(window, 15s)) return std::nullopt;
  return std::chrono::steady_clock::now() - asked;
}

}  // namespace studio_window_test
