// A FIFO whose pipe the kernel keeps locked, for the tests of a thread stuck in the kernel as on a
// frozen disk, without a disk to freeze: a thread of the test splices the FIFO's bytes into a
// socket nobody reads, and the kernel holds the pipe's lock while that send waits for room.
// Whoever opens the FIFO meanwhile (even one that doesn't wait for a writer) waits for the lock
// where no signal reaches it, not even SIGKILL, so a process with such a thread can't finish its
// exit. Draining the socket lets the send, and then the opener, go on.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "support/files.h"

namespace test_support {

class HeldFifo {
 public:
  // Makes the FIFO at `path` and holds its pipe; held() says whether that worked.
  explicit HeldFifo(const std::filesystem::path& path) {
    using namespace std::chrono_literals;
    if (::mkfifo(path.c_str(), 0600) != 0) {
      fail("mkfifo");
      return;
    }
    // Open for reading and writing, a FIFO opens without waiting for the other end.
    fifo_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fifo_ < 0) {
      fail("open");
      return;
    }
    const std::array<char, 4096> bytes{};
    if (::write(fifo_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      fail("write");
      return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets_) != 0) {
      fail("socketpair");
      return;
    }
    const int smallest = 4096;
    ::setsockopt(sockets_[0], SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest);
    while (::send(sockets_[0], bytes.data(), bytes.size(), MSG_DONTWAIT) > 0) {
    }
    splicer_ = std::thread([this] {
      tid_.store(::gettid());
      ::splice(fifo_, nullptr, sockets_[0], nullptr, 4096, 0);
      spliced_.store(true);
    });
    // Held once the splice sleeps in its send.
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!held() && !spliced_.load() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(10ms);
    }
    if (!held()) why_not_ = "the splice into the socket didn't wait";
  }
  HeldFifo(const HeldFifo&) = delete;
  HeldFifo& operator=(const HeldFifo&) = delete;
  ~HeldFifo() { release(); }

  // Whether the pipe is held: the splicing thread sleeps in its system call.
  bool held() const {
    const pid_t tid = tid_.load();
    if (tid == 0 || spliced_.load()) return false;
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    const std::string call = read_file_text(task + "/syscall");
    const std::string stat = read_file_text(task + "/stat");
    const std::size_t name_end = stat.rfind(") ");
    return call.starts_with(std::to_string(SYS_splice) + " ") && name_end != std::string::npos &&
           stat.compare(name_end + 2, 1, "S") == 0;
  }
  // Why it isn't held.
  const std::string& why_not() const { return why_not_; }

  // Drains the socket until the splice has come back (ten seconds at most), which unlocks the pipe.
  void release() {
    using namespace std::chrono_literals;
    if (splicer_.joinable()) {
      std::array<char, 65536> sink{};
      const auto give_up = std::chrono::steady_clock::now() + 10s;
      while (!spliced_.load() && std::chrono::steady_clock::now() < give_up) {
        while (::recv(sockets_[1], sink.data(), sink.size(), MSG_DONTWAIT) > 0) {
        }
        std::this_thread::sleep_for(10ms);
      }
      if (spliced_.load()) {
        splicer_.join();
      } else {
        splicer_.detach();  // a kernel that never sends: the test's process ends it
        return;
      }
    }
    for (int* fd : {&fifo_, &sockets_[0], &sockets_[1]}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

 private:
  void fail(const char* step) { why_not_ = std::string(step) + ": " + std::strerror(errno); }

  int fifo_ = -1;
  int sockets_[2] = {-1, -1};
  std::atomic<pid_t> tid_{0};
  std::atomic<bool> spliced_{false};
  std::thread splicer_;
  std::string why_not_;
};

}  // namespace test_support
