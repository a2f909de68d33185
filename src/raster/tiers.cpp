// The tier chosen once, and the switch tests force a lower one with.
#include "raster/tiers.h"

#include <array>
#include <atomic>

namespace raster {
namespace {

// Every tier's table, each made from the one below it.
struct Tables {
  std::array<RowKernels, 4> of;
  Tier best = Tier::scalar;
};

const Tables& tables() {
  static const Tables kMade = [] {
    Tables t;
    RowKernels k;
    put_scalar_kernels(k);
    t.of[0] = k;
#if defined(__SSE2__)
    put_sse2_kernels(k);
    k.tier = Tier::sse2;
    t.of[1] = k;
    t.best = Tier::sse2;
#endif
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
      put_avx2_kernels(k);
      k.tier = Tier::avx2;
      t.of[2] = k;
      t.best = Tier::avx2;
      // (every such processor runs AVX2)
      if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi")) {
        put_avx512_kernels(k);
        k.tier = Tier::avx512;
        t.of[3] = k;
        t.best = Tier::avx512;
      }
    }
#endif
    return t;
  }();
  return kMade;
}

const RowKernels* of_tier(Tier tier) {
  const Tables& t = tables();
  return &t.of[static_cast<std::size_t>(tier < t.best ? tier : t.best)];
}

}  // namespace

std::atomic<const RowKernels*> chosen_kernels{nullptr};

const RowKernels& choose_kernels() {
  const RowKernels* k = of_tier(best_tier());
  chosen_kernels.store(k, std::memory_order_relaxed);
  return *k;
}

Tier best_tier() { return tables().best; }

TierForced::TierForced(Tier tier) { chosen_kernels.store(of_tier(tier), std::memory_order_relaxed); }

TierForced::~TierForced() { chosen_kernels.store(of_tier(best_tier()), std::memory_order_relaxed); }

}  // namespace raster
