// A games folder's bench started on a thread of its own while the window thread does other work: at the studio's start, the folder given on the command
// line gets its bench while the GPU device, the renderers and the painter are made, and
// open_games_folder takes it.
#pragma once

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
  // Waits for it: the bench, or bench_start's error.
  Result<js::PageRunner> take();

 private:
  std::filesystem::path folder_;
  Result<js::PageRunner> bench_ = fail("the bench was not started");
  // Only waits on the bench's own thread (js::PageRunner), so a plain one; after what it writes.
  std::thread thread_;
};

}  // namespace studio
