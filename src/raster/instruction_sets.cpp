// The instruction set chosen once, and the switch tests force a lower one with.
#include "raster/instruction_sets.h"

#include <array>
#include <atomic>

namespace raster {
namespace {

// Every instruction set's table, each made from the one below it.
struct Tables {
  // Indexed by the InstructionSet's number; entries above best stay unfilled, their kernels null,
  // so of_set never hands one out.
  std::array<RowKernels, 4> of;
  InstructionSet best = InstructionSet::scalar;
};

const Tables& tables() {
  static const Tables kMade = [] {
    Tables t;
    // One k is carried up through the sets: each put_ call replaces only the kernels its set has,
    // so the calls must run from lowest to highest, each copied into its slot before the next.
    RowKernels k;
    put_scalar_kernels(k);
    t.of[0] = k;
#if defined(__SSE2__)
    put_sse2_kernels(k);
    k.set = InstructionSet::sse2;
    t.of[1] = k;
    t.best = InstructionSet::sse2;
#endif
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
      put_avx2_kernels(k);
      k.set = InstructionSet::avx2;
      t.of[2] = k;
      t.best = InstructionSet::avx2;
      // (every such processor runs AVX2)
      if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi")) {
        put_avx512_kernels(k);
        k.set = InstructionSet::avx512;
        t.of[3] = k;
        t.best = InstructionSet::avx512;
      }
    }
#endif
    return t;
  }();
  return kMade;
}

const RowKernels* of_set(InstructionSet set) {
  const Tables& t = tables();
  // A set above the best is lowered to it: avx512 (3) asked for where the best is avx2 (2) gives
  // of[2].
  return &t.of[static_cast<std::size_t>(set < t.best ? set : t.best)];
}

}  // namespace

// Null until a kernel is first asked for or a set is forced; kernels() takes null as the sign to
// choose.
std::atomic<const RowKernels*> chosen_kernels{nullptr};

const RowKernels& choose_kernels() {
  const RowKernels* k = of_set(best_instruction_set());
  chosen_kernels.store(k, std::memory_order_relaxed);
  return *k;
}

InstructionSet best_instruction_set() { return tables().best; }

InstructionSetForced::InstructionSetForced(InstructionSet set) { chosen_kernels.store(of_set(set), std::memory_order_relaxed); }

// Goes back to the best set, not to one forced before, so nested holds don't restore the outer
// one.
InstructionSetForced::~InstructionSetForced() { chosen_kernels.store(of_set(best_instruction_set()), std::memory_order_relaxed); }

}  // namespace raster
