// A page's memory, held to a bound: the blocks of its script runtime (its values, strings, arrays
// and typed arrays, among them its canvases' pixels), which the runtime's allocator counts, and
// what the host keeps natively for it (its canvases' own parts, its kept values, its sounds'
// samples, its log and sound commands not taken yet), which the host's calls charge. Past the
// bound a block or a charge is refused (the script gets the engine's out-of-memory error) and the
// page is over: its script watch stops it for good with memory_text (js/script_watch.h), whatever
// the script does with the error. While the watch's stopping flag is set, every block is refused.
//
// Used on the page's thread, and between calls by the thread that hands the page its calls
// (which takes its log and sound commands).
#pragma once

#include <qjs/quickjs.h>

#include <atomic>
#include <cstddef>
#include <string>

namespace js {

class PageMemory {
 public:
  // `most`: the bound in bytes (0: none); `stopping`: ScriptWatch::stopping(), or null.
  PageMemory(std::size_t most, const std::atomic<bool>* stopping) : most_(most), stopping_(stopping) {}
  PageMemory(const PageMemory&) = delete;
  PageMemory& operator=(const PageMemory&) = delete;

  // Whether `bytes` more may be taken now. A refusal for the bound marks the page as past it;
  // from then on a little more room is left, for the error its script is stopped with.
  bool admits(std::size_t bytes);
  // What was taken and given back.
  void took(std::size_t bytes) { used_ += bytes; }
  void gave_back(std::size_t bytes) { used_ -= bytes < used_ ? bytes : used_; }
  // admits and took at once, for what the host keeps: false, and nothing counted, when refused.
  bool charge(std::size_t bytes);

  std::size_t most() const { return most_; }
  std::size_t used() const { return used_; }
  // A block or a charge was refused for the bound.
  bool passed() const { return passed_; }

  // The page memory the runtime counts into (made with RuntimeLimits::page_memory), or null.
  static PageMemory* of(JSRuntime* rt);
  static PageMemory* of(JSContext* ctx) { return of(JS_GetRuntime(ctx)); }

 private:
  const std::size_t most_;
  const std::atomic<bool>* const stopping_;
  std::size_t used_ = 0;
  bool passed_ = false;
};

// Charges the page's memory for `bytes` the host keeps for it: true when there is no page memory
// or it admits them; otherwise throws the engine's out-of-memory error into the page and gives
// false.
bool charge_page(JSContext* ctx, std::size_t bytes);
// Gives back what charge_page charged.
void release_page(JSRuntime* rt, std::size_t bytes);

// The bound a page gets unless its settings give another: half the memory the program may use
// (the machine's, or its control group's limit where that is less), at least 256 MiB and at most
// 4 GiB (256 MiB when neither can be read). Read from the system once.
std::size_t page_memory_bound();

// The same worked out from the machine's memory and the control group's limit (0: none).
std::size_t page_memory_bound_of(std::size_t machine, std::size_t group_limit);

// The text a call ends with once the page went past its bound.
std::string memory_text(std::size_t most);

}  // namespace js
