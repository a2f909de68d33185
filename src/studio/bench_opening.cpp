#include "studio/bench_opening.h"

#include <utility>

#include "studio/bench.h"
#include "studio/paths.h"

namespace studio {

BenchOpening::BenchOpening(const std::filesystem::path& folder, const std::atomic<bool>* closing)
    : folder_(absolute_folder(folder)), thread_([this, closing] { bench_ = bench_start(folder_, closing); }) {}

Result<js::PageRunner> BenchOpening::take() {
  thread_.join();
  return std::move(bench_);
}

}  // namespace studio
