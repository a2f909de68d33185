// One running page: a game's index.html and its scripts in a script runtime of their own,
// with the host scripts that stand in for the browser. Used from one thread at a time (one with
// a big stack: see big_stack.h; move_to_this_thread hands it over), and calls into one page
// never nest.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "devices/pad_state.h"
#include "js/host_settings.h"
#include "js/binding.h"
#include "js/host_state.h"
#include "js/lent_pictures.h"
#include "js/renderer_charge.h"
#include "js/script_watch.h"
#include "js/value.h"
#include "raster/band_choice.h"

namespace js {

// What one tick hands over for drawing: the draw stream and its byte blocks as views of one
// buffer that the take shares (copies of a take share it too), filled by one copy out of the page.
// Hand `buffer` to stream::decode, and its records keep the blocks alive without copying them.
// A take may leave its canvas pictures to be copied later (see lent_pictures.h): `fill` them
// before reading the blocks, in the byte order the reader hands them on in, and tell the decoder
// which blocks hold pictures blue first (`blue_first_blocks`).
struct PageTake {
  std::span<const uint32_t> words;                // the draw stream
  std::vector<std::span<const uint8_t>> blobs;    // byte blocks, named by their place in this list
  bool frame = false;                             // a frame began since the last take
  std::shared_ptr<const uint32_t[]> buffer;       // what the views are of
  std::shared_ptr<LentPictures> lent;             // pictures not copied yet, when there are any

  void fill(PictureOrder order = PictureOrder::rgba) const {
    if (lent) lent->fill(order);
  }
  std::vector<size_t> blue_first_blocks() const { return lent ? lent->blue_first_blocks() : std::vector<size_t>{}; }
};

// A block of a take that is a canvas's store lent to it: copied only when the take is filled,
// made straight and opaque when `straight`.
struct LentBlock {
  size_t index = 0;
  bool straight = false;
};

// The buffers a page's takes are made in, kept from one take to the next: a buffer is used again
// once no take holds it, so a tick doesn't ask the system for a fresh block of a few hundred KiB
// that is then faulted in a page at a time as the take is copied into it.
class TakeBuffers {
 public:
  // Has a buffer of `words` ready, its memory touched, for the first take.
  void ready(size_t words);
  // A buffer of at least `words` that no take holds.
  std::shared_ptr<uint32_t[]> buffer_for(size_t words);

 private:
  struct Kept {
    std::shared_ptr<uint32_t[]> buffer;
    size_t words = 0;
  };
  // Two: the take being drawn may still hold one while the next is made.
  std::array<Kept, 2> kept_;
};

// A take holding copies of `words` and `blocks` in one buffer: the words, then each block from a
// word's boundary on. The buffer is taken from `buffers` where given, else made anew. The `lent`
// blocks get their places but are copied by the take's `fill`.
PageTake make_take(std::span<const uint32_t> words, std::span<const std::span<const uint8_t>> blocks, bool frame,
                   TakeBuffers* buffers = nullptr, std::span<const LentBlock> lent = {});

// One script element cut out of the page's HTML.
struct PageScript {
  std::optional<std::string> src;  // its src attribute as written
  std::string text;                // what stood between its tags
  SourceStart start;               // where that text starts in the HTML
};

// The HTML without its script elements, and the scripts in document order.
struct ScannedPage {
  std::string html;
  std::vector<PageScript> scripts;
};

// Cuts the script elements out of a page's HTML. Fails with "a <script> tag that doesn't close"
// or "a <script> with no </script>".
Result<ScannedPage> scan_scripts(std::string_view html);

// Every call into a page runs under its ScriptWatch: a call whose script uses more processor time
// than the settings' limit fails with "the page's script ran for more than {} seconds", and so does every later call
// into that page; a call stopped by a close asked from outside fails with a text saying so.
class PageHost {
 public:
  // Reads the page, makes its runtime, loads the host scripts and the page's scripts, and runs
  // the pending jobs. Fails with "{path}: {reason}" when index.html can't be read or isn't
  // UTF-8, with the engine's text when no runtime can be made, and with the first load error
  // ("{script}: {error and stack}" for a script that throws, "{path}: {reason}" for a src that
  // can't be read); a failure leaves nothing behind.
  static Result<PageHost> open(HostSettings settings);

  // One page frame at the page clock `now` (ms): the page's timers and frames, its pending
  // jobs, and the take of what it drew; writes the kept values when the page kept one. Fails
  // with "tick: {error and stack}" when the tick throws, or with the take's error when what the
  // capture handed over is not a take ("a take's word count {} is …", a conversion error).
  // With `fill` false the take's canvas pictures are left to be filled (PageTake::fill) before
  // anything runs on the page again.
  Result<PageTake> tick(double now, bool fill = true);
  // The text JSON.stringify makes of the expression's value; jobs are not run. Fails with the
  // script's error text when the expression doesn't parse or throws, or the conversion error
  // when it has no JSON text (undefined, a function).
  Result<std::string> ask(std::string_view expression);
  // Runs every pending promise job; one that throws becomes an "error" console line. Stops
  // early when the watch stops the call it is part of.
  void run_jobs();
  // A page opened on another thread is used from the calling one from now on (a thread with a
  // big stack): its scripts' stack is measured from here.
  void move_to_this_thread();

  // Input into the page (none of them runs pending jobs). key and pointer give whether the
  // page took the event. Each fails with the page's error text when its handler throws, or
  // the conversion error when KRHost's answer is not a boolean.
  Result<bool> key(std::string_view type, std::string_view key, std::string_view code, bool repeat);
  Result<bool> pointer(std::string_view kind, double x, double y, int32_t button, int32_t buttons,
                       double dx, double dy);
  Result<void> event(std::string_view type);
  // Brings the controller places in step with one optional state per place, then sends the
  // pages "gamepadconnected" and "gamepaddisconnected" events. Fails with "pad: {error}" when
  // the page's handler throws; the places are in step even then.
  Result<void> sync_pads(std::span<const std::optional<devices::PadState>> places);

  HostState& state() { return *state_; }
  // The processor time a call that begins now may use: the opening's limit in the first seconds
  // after the load, the settings' script limit from then on.
  std::chrono::milliseconds script_limit() const { return watch_->limit(); }
  const std::shared_ptr<HostState>& shared_state() const { return state_; }
  // The page's context, for code that adds to the page between calls.
  JSContext* context() const { return context_->get(); }

  PageHost(PageHost&&) noexcept = default;
  // The page held before goes first, its context before its runtime, as when it is dropped.
  PageHost& operator=(PageHost&& other) noexcept;
  ~PageHost() = default;

 private:
  PageHost(std::unique_ptr<ScriptWatch> watch, Runtime runtime, Context context, std::shared_ptr<HostState> state);

  // Held for the length of each call into the page; a second hold is a broken invariant.
  class Hold {
   public:
    explicit Hold(PageHost& host);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    bool& busy_;
  };

  Result<PageTake> take();
  Result<PageTake> tick_steps(double now, bool fill);
  // The overlay's once-a-page work (host/menu_tick.js's KRMenus.ready: its style sheet,
  // letters and glyph table), done as the page loads rather than in its first tick, where the page
  // has an overlay. It gives nothing back: what fails there the first tick does again and reports.
  void ready_overlay();

  // The outcome of a call into the page, its error replaced by the watch's when the watch
  // stopped the call (a stopped call fails even when the page swallowed the stop).
  template <class T>
  Result<T> watched(Result<T> outcome) const {
    if (std::optional<std::string> stopped = watch_->stopped_text()) return std::unexpected(std::move(*stopped));
    return outcome;
  }

  // The watch outlives the runtime whose interrupt handler it is; the context is dropped
  // before the runtime (members go in reverse order).
  std::unique_ptr<ScriptWatch> watch_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<Context> context_;
  std::shared_ptr<HostState> state_;
  std::unique_ptr<bool> busy_;
  std::optional<std::string> no_capture_;
  std::unique_ptr<TakeBuffers> take_buffers_;
  // What the page's takes handed the renderer and it keeps, charged to the page's memory.
  RendererCharge renderer_charge_;
  // Whether the ticks' large 2D calls are drawn on two threads, by the time the ticks take.
  raster::BandChoice bands_;
};

// What a load found out about the page.
struct LoadedPage {
  // Why the page has no draw capture (no KRTap) after its load, when it has none: said by every
  // tick in place of the binding's error about the missing object.
  std::optional<std::string> no_capture;
};

// Loads a page into a fresh context: KR, the host scripts, the page's HTML and its scripts.
// Called by PageHost::open only, whose failures it gives.
Result<LoadedPage> load_page(const HostSettings& settings, const std::filesystem::path& index,
                             std::string_view html, const std::shared_ptr<HostState>& state, JSContext* ctx);

// Makes the host object KR and sets it as a global (the first step of loading a page). Fails
// only with the engine's error text (out of memory).
Result<void> install_kr(const HostSettings& settings, const std::filesystem::path& page_folder,
                        const std::shared_ptr<HostState>& state, JSContext* ctx);

}  // namespace js
