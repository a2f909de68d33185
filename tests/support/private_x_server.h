// An X server of the test's own (Xvfb, on a display number it finds free), which the test may
// stop as `kill -STOP` stops it (from then on it answers nothing: a client that waits for a reply
// waits for ever) and let go on. Going, it is let go on and ended.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

namespace test_support {

class PrivateXServer {
 public:
  PrivateXServer() {
    int numbers[2];
    if (::pipe2(numbers, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(numbers[1], 3);  // dup2 clears close-on-exec
      const int nothing = ::open("/dev/null", O_RDWR);
      ::dup2(nothing, 1);
      ::dup2(nothing, 2);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x720x24", "-nolisten", "tcp", nullptr);
      ::_exit(127);
    }
    ::close(numbers[1]);
    // Xvfb writes its display's number once it listens.
    std::string number;
    pollfd wanted{.fd = numbers[0], .events = POLLIN, .revents = 0};
    while (number.find('\n') == std::string::npos && ::poll(&wanted, 1, 20'000) > 0) {
      std::array<char, 32> bytes{};
      const ssize_t got = ::read(numbers[0], bytes.data(), bytes.size());
      if (got <= 0) break;
      number.append(bytes.data(), static_cast<std::size_t>(got));
    }
    ::close(numbers[0]);
    if (const std::size_t end = number.find('\n'); end != std::string::npos && end > 0) {
      display_ = ":" + number.substr(0, end);
    }
  }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  ~PrivateXServer() {
    using namespace std::chrono_literals;
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    for (int tries = 0; tries < 100; ++tries) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(50ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  // ":N", or empty when the server didn't start.
  const std::string& display() const { return display_; }
  void stop() const { ::kill(pid_, SIGSTOP); }
  void go_on() const { ::kill(pid_, SIGCONT); }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace test_support
