// A games folder's bench started on a thread of its own while the window thread does other work:
// at the studio's start, the folder given on the command line gets its bench while the GPU
// device, the renderers and the painter are made, and open_games_folder takes it.
#pragma once

#include <atomic>
#include <filesystem>
#include <thread>

#include "common/result.h"
#include "js/page_runner.h"

namespace studio {

class BenchOpening {
 public:
  // Starts bench_start for the folder, made absolute as open_games_folder makes it.
  explicit BenchOpening(const std::filesystem::path& folder);
  BenchOpening(const BenchOpening&) = delete;
  BenchOpening& operator=(const BenchOpening&) = delete;
  ~BenchOpening();  // waits for the thread

  // The absolute folder it was started for.
  const std::filesystem::path& folder() const { return folder_; }
  // Waits for it, as for a page's call: the calling thread's waiting step runs meanwhile
  // (js/job_thread.h), so a window draws and hears its close while the folder's Mur3D loads. The
  // bench, or bench_start's error.
  Result<js::PageRunner> take();

 private:
  std::filesystem::path folder_;
  Result<js::PageRunner> bench_ = fail("the bench was not started");
  std::atomic<bool> done_ = false;  // set once `bench_` is written
  // Only waits on the bench's own thread (js::PageRunner), so a plain one; after what it writes.
  std::thread thread_;
};

}  // namespace studio
