// A small file system of the test's own, mounted on a folder and frozen as `fsfreeze -f` freezes a
// disk: from then on every write to it (making a folder, writing or renaming a file) waits in the
// kernel where no signal reaches it, not even SIGKILL, until the thaw. It needs what mounting
// needs (root, loop devices); ready() says whether it could be had, and why not.
//
// The file system is tests/fixtures/disk/empty-ext4.img.gz: 4 MiB of ext4 made once with
// `mke2fs -t ext4 -O ^has_journal -b 1024 -N 256 -m 0`, where the build root has no mke2fs.
// A thaw is always had: when the disk goes, and, should the test's process die first, from a
// watch of its own a minute after the freeze.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/format.h"
#include "support/command_output.h"

namespace test_support {

class FrozenDisk {
 public:
  // Mounts a fresh copy of the file system on `folder` (made if missing); `image` is where the
  // copy goes, outside the folder.
  FrozenDisk(const std::filesystem::path& folder, const std::filesystem::path& image) : folder_(folder) {
    if (::geteuid() != 0) {
      why_not_ = "mounting a disk needs root";
      return;
    }
    std::filesystem::create_directories(folder);
    const std::string fixture = std::string(KESTRUNE_FIXTURES) + "/disk/empty-ext4.img.gz";
    const std::string said = command_output(common::format(
        "gzip -dc '{}' > '{}' && mount -o loop '{}' '{}' 2>&1 && echo mounted", fixture, image.string(),
        image.string(), folder.string()));
    if (!said.ends_with("mounted\n")) {
      why_not_ = "no disk to freeze: " + said;
      return;
    }
    mounted_ = true;
  }
  FrozenDisk(const FrozenDisk&) = delete;
  FrozenDisk& operator=(const FrozenDisk&) = delete;
  ~FrozenDisk() {
    thaw();
    if (!mounted_) return;
    const std::string folder = folder_.string();
    command_output(common::format("umount '{}' 2>/dev/null || umount -l '{}'", folder, folder));
  }

  bool ready() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }

  // Freezes the disk; gives whether it is frozen.
  bool freeze() {
    if (!mounted_ || frozen_) return frozen_;
    // The watch thaws the disk a minute on, whatever becomes of this process.
    const std::string folder = folder_.string();
    watch_ = ::fork();
    if (watch_ == 0) {
      ::setsid();
      const int nothing = ::open("/dev/null", O_RDWR);
      for (int fd : {0, 1, 2}) ::dup2(nothing, fd);
      ::execl("/bin/sh", "sh", "-c", "sleep 60; exec fsfreeze -u \"$0\"", folder.c_str(), nullptr);
      ::_exit(127);
    }
    const std::string said = command_output(common::format("fsfreeze -f '{}' 2>&1 && echo frozen", folder));
    frozen_ = said.ends_with("frozen\n");
    if (!frozen_) why_not_ = "fsfreeze refused the disk: " + said;
    return frozen_;
  }
  void thaw() {
    if (frozen_) command_output(common::format("fsfreeze -u '{}' 2>&1", folder_.string()));
    frozen_ = false;
    if (watch_ > 0) {
      ::kill(-watch_, SIGKILL);  // its group: the shell and its sleep
      ::kill(watch_, SIGKILL);   // the shell, should it not have made the group yet
      ::waitpid(watch_, nullptr, 0);
      watch_ = -1;
    }
  }

 private:
  std::filesystem::path folder_;
  std::string why_not_;
  bool mounted_ = false;
  bool frozen_ = false;
  pid_t watch_ = -1;
};

}  // namespace test_support
