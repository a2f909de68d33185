/*
 * Runs a page from its load through its ticks and questions, and copies what a tick drew out of
 * script memory into buffers that can outlive the next tick. open builds the watch, runtime,
 * context and shared state, loads the page, runs its jobs and readies the buffers. tick runs the
 * script, the pending jobs and the take, then saves kept values. Script runs under a Hold, which
 * must be let go before run_jobs, as that takes its own. A stop by the watch overrides whatever
 * outcome the script gave.
 */
#include "js/page_host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "common/format.h"
#include "common/invariant.h"
#include "js/big_stack.h"
#include "js/binding.h"
#include "js/kept.h"
#include "js/kept_saver.h"
#include "js/page_files.h"
#include "js/page_memory.h"
#include "raster/bands.h"
#include "val/write.h"

namespace js {
namespace {

constexpr size_t kPageStackLimit = size_t{16} << 20;
// About what a 400-item menu page's first tick asks for, twice over.
constexpr size_t kFirstTickBytes = size_t{8} << 20;
// About what a 400-item menu page's first take holds (words and blocks), twice over.
constexpr size_t kFirstTakeWords = size_t{256} << 10;

// Pages may use 16 MiB of stack on a thread that has at least twice that. On a thread with
// less (a caller that didn't use run_on_big_stack), half of what the thread has, so deep
// recursion still ends in a RangeError rather than overrunning the thread's stack.
size_t stack_limit_for_this_thread() {
  // A thread with 8 MiB gives the page 4 MiB, and one with 32 MiB or more gives 16 MiB; a reading
  // of 0 gets the full 16 MiB as well.
  size_t stack = current_thread_stack();
  if (stack == 0 || stack >= 2 * kPageStackLimit) return kPageStackLimit;
  return stack / 2;
}

[[noreturn]] void already_borrowed(std::source_location where = std::source_location::current()) {
  common::broken_invariant("already borrowed", where);
}

// The blocks a take names as canvas stores lent to it: `lent`, a list of block places, with
// `straight` beside it saying which are premultiplied. A take naming none may leave both out.
Result<std::vector<LentBlock>> lent_blocks(JSContext* ctx, JSValueConst take, size_t block_count) {
  std::vector<LentBlock> lent;
  Value places = TRY(get_member(ctx, take, "lent"));
  if (JS_IsUndefined(places.get())) return lent;
  Value straight = TRY(get_member(ctx, take, "straight"));
  if (!JS_IsArray(places.get())) return std::unexpected(conversion_error(ctx, "array", places.get()));
  if (!JS_IsArray(straight.get())) return std::unexpected(conversion_error(ctx, "array", straight.get()));
  int64_t length = 0;
  if (JS_GetLength(ctx, places.get(), &length) < 0) return std::unexpected(exception_text(ctx));
  for (int64_t k = 0; k < length; ++k) {
    const auto at = static_cast<uint32_t>(k);
    Value place(ctx, JS_GetPropertyUint32(ctx, places.get(), at));
    Value made_straight(ctx, JS_GetPropertyUint32(ctx, straight.get(), at));
    const double index = TRY(to_number(ctx, place.get()));
    // Written as a negated range so that NaN is refused too. With 3 blocks, 0, 1 and 2 pass while
    // 3, -1 and 1.5 fail, so the cast below gets a whole number in range.
    if (!(index >= 0 && index < static_cast<double>(block_count)) || index != std::trunc(index)) {
      return fail("a take lends block {} of its {}", index, block_count);
    }
    lent.push_back({static_cast<size_t>(index), TRY(to_bool(ctx, made_straight.get()))});
  }
  return lent;
}

}  // namespace

// The reference is to a bool on the heap, not to a member of the PageHost, so it doesn't depend on
// where the PageHost itself lives.
PageHost::Hold::Hold(PageHost& host) : busy_(*host.busy_) {
  if (busy_) already_borrowed();
  busy_ = true;
}

PageHost::Hold::~Hold() { busy_ = false; }

PageHost& PageHost::operator=(PageHost&& other) noexcept {
  if (this == &other) return *this;
  // The old context goes before its runtime, and both go before the assignment to watch_ frees the
  // old watch, which is still the old runtime's interrupt handler. Plain moves in member order
  // would free the watch first.
  context_.reset();
  runtime_.reset();
  watch_ = std::move(other.watch_);
  runtime_ = std::move(other.runtime_);
  context_ = std::move(other.context_);
  state_ = std::move(other.state_);
  busy_ = std::move(other.busy_);
  no_capture_ = std::move(other.no_capture_);
  take_buffers_ = std::move(other.take_buffers_);
  renderer_charge_ = std::move(other.renderer_charge_);
  return *this;
}

PageHost::PageHost(std::unique_ptr<ScriptWatch> watch, Runtime runtime, Context context,
                   std::shared_ptr<HostState> state)
    : watch_(std::move(watch)),
      runtime_(std::make_unique<Runtime>(std::move(runtime))),
      context_(std::make_unique<Context>(std::move(context))),
      state_(std::move(state)),
      busy_(std::make_unique<bool>(false)),
      take_buffers_(std::make_unique<TakeBuffers>()) {}

Result<PageHost> PageHost::open(HostSettings settings) {
  std::filesystem::path index = settings.games / settings.page / "index.html";
  std::string html;
  if (settings.html) {
    html = std::move(*settings.html);
  } else {
    html = TRY(read_games_file(settings.games, index));
  }
  // The watch is made before the runtime, which is handed the watch's memory counter. A bound of 0
  // in the settings means the one page_memory_bound() gives.
  auto watch = std::make_unique<ScriptWatch>(
      ScriptLimits{.playing = settings.script_limit,
                   .opening = settings.opening_limit,
                   .span = settings.opening_span,
                   .memory = settings.memory_bound != 0 ? settings.memory_bound : page_memory_bound()},
      PageClosing{settings.closing});
  Runtime runtime = TRY(Runtime::make(
      {.stack = stack_limit_for_this_thread(), .memory = 0, .page_memory = watch->memory()}));
  watch->watch(runtime.get());
  Context context = TRY(Context::make(runtime));

  auto state = std::make_shared<HostState>();
  if (settings.store) {
    KeptOpening kept = open_kept_store(*settings.store);
    state->kept = std::move(kept.file.values);
    // Stored values take up room before any script runs, so they are charged to the page's memory
    // and counted in kept_units here.
    for (const auto& [key, value] : state->kept) {
      watch->memory()->took(kept_bytes(key, value));
      state->kept_units += kept_units(key) + kept_units(value);
    }
    state->store_writable = kept.file.writable;
    state->store_hold = kept.hold;
  }
  if (settings.real_clock) state->start = std::chrono::steady_clock::now();
  state->store = settings.store;
  state->stopping = watch->stopping();
  state->screen = {settings.width, settings.height, settings.scale};

  PageHost host(std::move(watch), std::move(runtime), std::move(context), state);
  Result<LoadedPage> loaded;
  {
    // One watched call spans the load, the jobs and the overlay. The inner braces end the Hold
    // before run_jobs, which would otherwise find the page already borrowed.
    ScriptWatch::Call call(*host.watch_);
    {
      Hold hold(host);
      loaded = load_page(settings, index, html, state, host.context());
    }
    if (loaded) host.run_jobs();
    if (loaded) host.ready_overlay();
  }
  // Asked after all three steps, since a stop during the jobs or the overlay leaves `loaded` a
  // success.
  loaded = host.watched(std::move(loaded));
  if (!loaded) return std::unexpected(loaded.error());
  host.runtime_->ready_for(kFirstTickBytes);
  host.take_buffers_->ready(kFirstTakeWords);
  host.no_capture_ = std::move(loaded->no_capture);
  host.watch_->opened();
  return host;
}

void PageHost::ready_overlay() {
  Hold hold(*this);
  JSContext* ctx = context();
  Result<Value> ready = global_function(ctx, "KRMenus", "ready");
  // The call's outcome is dropped, but a stop by the watch during it still fails the opening,
  // through `watched` in open.
  if (ready) (void)call(ctx, ready->get(), {});
}

// QuickJS measures stack depth from the address recorded here, so this must run on the new thread.
// With the old thread's address the depth would be the distance between two stacks, and the limit
// would mean nothing.
void PageHost::move_to_this_thread() { JS_UpdateStackTop(runtime_->get()); }

// A job may queue further jobs, so the watch is asked before each one; that ends an endless chain
// of promises. The Hold is taken per job, so the caller must not have one.
void PageHost::run_jobs() {
  for (;;) {
    if (watch_->must_stop()) return;
    std::string error;
    JobOutcome outcome;
    {
      Hold hold(*this);
      outcome = run_one_job(runtime_->get(), error);
    }
    if (outcome == JobOutcome::none_pending) return;
    // A job the watch stopped is no error of the page's own.
    if (outcome == JobOutcome::threw && !watch_->stopped_text()) state_->log.push_back({"error", std::move(error)});
  }
}

Result<PageTake> PageHost::tick(double now, bool fill) {
  ScriptWatch::Call call(*watch_);
  if (std::optional<std::string> over = call.refused()) return std::unexpected(std::move(*over));
  return watched(tick_steps(now, fill));
}

Result<PageTake> PageHost::tick_steps(double now, bool fill) {
  state_->last_now = now;
  const auto started = std::chrono::steady_clock::now();
  raster::set_bands_on_this_thread(bands_.banded());
  {
    Hold hold(*this);
    std::string script = common::format("KRHost.tick({})", val::number_text(now));
    TRY(eval_named(context(), script, "tick"));
  }
  run_jobs();
  // run_jobs returns without a word when the watch stops it, so the stop is looked for here,
  // before the take calls into the page again.
  if (std::optional<std::string> stopped = watch_->stopped_text()) return std::unexpected(std::move(*stopped));
  Result<PageTake> taken;
  {
    Hold hold(*this);
    taken = take();
  }
  if (!taken) return taken;
  bands_.after_frame(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
  if (fill) taken->fill();
  // A tick that fails earlier leaves the flag set, so the next tick that gets this far does the
  // saving.
  if (state_->kept_changed) {
    state_->kept_changed = false;
    save_kept(state_);
  }
  return taken;
}

Result<PageTake> PageHost::take() {
  JSContext* ctx = context();
  Result<Value> take_function = global_function(ctx, "KRTap", "take");
  if (!take_function) {
    Value global(ctx, JS_GetGlobalObject(ctx));
    Value tap(ctx, JS_GetPropertyStr(ctx, global.get(), "KRTap"));
    // The load's reason is given only while KRTap is still undefined; where it exists but gives no
    // usable take, the binding's own error is passed on.
    if (no_capture_ && JS_IsUndefined(tap.get())) return std::unexpected(*no_capture_);
    return std::unexpected(take_function.error());
  }
  Value taken = TRY(call(ctx, take_function->get(), {}));
  JSValueConst object = taken.get();
  if (!JS_IsObject(object)) return std::unexpected(conversion_error(ctx, "object", object));

  Value n_value = TRY(get_member(ctx, object, "n"));
  const double n = TRY(to_number(ctx, n_value.get()));
  // Stays a double until it is compared with the array's length, so infinity is refused there
  // rather than cast. 3.7 counts as 3, and -0.5 truncates to zero and passes as no words.
  double count = std::trunc(n);
  if (std::isnan(count) || count < 0) return fail("a take's word count {} is not a count", n);

  Value words = TRY(get_member(ctx, object, "i"));
  if (!is_typed_array(words.get(), JS_TYPED_ARRAY_INT32)) {
    return std::unexpected(conversion_error(ctx, "Int32Array", words.get()));
  }
  std::optional<std::span<const uint8_t>> word_bytes = typed_array_bytes(ctx, words.get());
  if (!word_bytes) return fail("the stream's buffer is gone");
  size_t view_words = word_bytes->size() / 4;
  if (count > static_cast<double>(view_words)) {
    return fail("a take's word count {} is more than its {} words", n, view_words);
  }
  const std::span<const uint32_t> word_view(reinterpret_cast<const uint32_t*>(word_bytes->data()),
                                            static_cast<size_t>(count));

  // The blocks are read where the page keeps them (the data list holds them while this runs) and
  // copied once, with the words, into the take's one buffer.
  Value data = TRY(get_member(ctx, object, "data"));
  if (!JS_IsArray(data.get())) return std::unexpected(conversion_error(ctx, "array", data.get()));
  int64_t length = 0;
  if (JS_GetLength(ctx, data.get(), &length) < 0) return std::unexpected(exception_text(ctx));
  std::vector<Value> entries;
  std::vector<std::span<const uint8_t>> blocks;
  entries.reserve(static_cast<size_t>(length));
  blocks.reserve(static_cast<size_t>(length));
  for (int64_t k = 0; k < length; ++k) {
    Value& entry = entries.emplace_back(ctx, JS_GetPropertyUint32(ctx, data.get(), static_cast<uint32_t>(k)));
    if (entry.is_exception()) return std::unexpected(exception_text(ctx));
    if (!JS_IsObject(entry.get())) return std::unexpected(conversion_error(ctx, "object", entry.get()));
    std::optional<std::span<const uint8_t>> bytes = typed_array_bytes(ctx, entry.get());
    if (!bytes) return fail("a take's bytes are gone");
    blocks.push_back(*bytes);
  }

  // What the take hands the renderer to keep counts as the page's (the take is dropped when that
  // takes the page past its bound, and the page is over).
  if (!renderer_charge_.count(word_view, blocks, *watch_->memory()))
    return std::unexpected(memory_text(watch_->memory()->most()));

  Value frame = TRY(get_member(ctx, object, "frame"));
  const bool began = TRY(to_bool(ctx, frame.get()));
  const std::vector<LentBlock> lent = TRY(lent_blocks(ctx, object, blocks.size()));
  return make_take(word_view, blocks, began, take_buffers_.get(), lent);
}

// make_shared_for_overwrite leaves the memory unwritten; the memset is what touches it. Only the
// first slot is readied, and the second stays empty until buffer_for needs it.
void TakeBuffers::ready(size_t words) {
  Kept& first = kept_[0];
  first.buffer = std::make_shared_for_overwrite<uint32_t[]>(words);
  first.words = words;
  std::memset(first.buffer.get(), 0, words * sizeof(uint32_t));
}

// With free slots of 1000 and 5000 words, a request for 3000 gets the second, and one for 6000
// makes a new buffer that replaces the first. When takes hold both slots, the new buffer belongs
// to its take alone. A reused buffer still has its old contents.
std::shared_ptr<uint32_t[]> TakeBuffers::buffer_for(size_t words) {
  Kept* free = nullptr;
  for (Kept& kept : kept_) {
    // Held here alone: every take that held it is gone (the fence orders their last reads, made
    // on another thread, before the writes to come).
    if (kept.buffer == nullptr || kept.buffer.use_count() == 1) {
      std::atomic_thread_fence(std::memory_order_acquire);
      if (kept.buffer != nullptr && kept.words >= words) return kept.buffer;
      if (free == nullptr) free = &kept;
    }
  }
  std::shared_ptr<uint32_t[]> made = std::make_shared_for_overwrite<uint32_t[]>(words);
  if (free != nullptr) *free = {made, words};
  return made;
}

// Ten words with blocks of 5 and 8 bytes need 10 + 2 + 2 = 14 words, the blocks starting at words
// 10 and 12. The 3 bytes after the first block are not written, and its view ends before them.
PageTake make_take(std::span<const uint32_t> words, std::span<const std::span<const uint8_t>> blocks, bool frame,
                   TakeBuffers* buffers, std::span<const LentBlock> lent) {
  const auto words_for = [](size_t bytes) { return (bytes + 3) / 4; };
  size_t total = words.size();
  for (std::span<const uint8_t> block : blocks) total += words_for(block.size());
  const size_t length = std::max<size_t>(total, 1);
  std::shared_ptr<uint32_t[]> buffer =
      buffers != nullptr ? buffers->buffer_for(length) : std::make_shared_for_overwrite<uint32_t[]>(length);
  PageTake take;
  take.frame = frame;
  if (!words.empty()) std::memcpy(buffer.get(), words.data(), words.size_bytes());
  take.words = std::span<const uint32_t>(buffer.get(), words.size());
  size_t at = words.size();
  take.blobs.reserve(blocks.size());
  std::vector<LentPicture> pictures;
  for (size_t k = 0; k < blocks.size(); ++k) {
    const std::span<const uint8_t> block = blocks[k];
    auto* into = reinterpret_cast<uint8_t*>(buffer.get() + at);
    // The first match decides when a block is lent twice. A lent block's source still points into
    // the page's memory, and its place in the buffer has no picture until `fill` runs.
    const auto lent_here = std::ranges::find(lent, k, &LentBlock::index);
    if (lent_here != lent.end()) {
      pictures.push_back({k, block, std::span<uint8_t>(into, block.size()), lent_here->straight});
    } else if (!block.empty()) {
      std::memcpy(into, block.data(), block.size());
    }
    take.blobs.emplace_back(into, block.size());
    at += words_for(block.size());
  }
  take.buffer = std::move(buffer);
  if (!pictures.empty()) take.lent = std::make_shared<LentPictures>(std::move(pictures), take.buffer);
  return take;
}

Result<std::string> PageHost::ask(std::string_view expression) {
  ScriptWatch::Call call(*watch_);
  if (std::optional<std::string> over = call.refused()) return std::unexpected(std::move(*over));
  Hold hold(*this);
  JSContext* ctx = context();
  // Bracketed on lines of their own, so a comma expression stays one value and a trailing line
  // comment can't swallow the close.
  std::string script = common::format("JSON.stringify((\n{}\n))", expression);
  Result<Value> value = eval_value(ctx, script, "ask", true);
  // Errors pass through `watched` too, so a stopped question reports the stop and not the engine's
  // error.
  if (!value) return watched<std::string>(std::unexpected(value.error()));
  return watched(to_text(ctx, value->get()));
}

}  // namespace js
