#include "studio/bench_opening.h"

#include <utility>

#include "studio/bench.h"
#include "studio/paths.h"

namespace studio {

BenchOpening::BenchOpening(const std::filesystem::path& folder)
    : folder_(absolute_folder(folder)), thread_([this] { bench_ = bench_start(folder_); }) {}

BenchOpening::~BenchOpening() {
  if (thread_.joinable()) thread_.join();
}

Result<js::PageRunner> BenchOpening::take() {
  if (thread_.joinable()) thread_.join();
  return std::move(bench_);
}

}  // namespace studio
