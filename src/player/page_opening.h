// A played page opened while the window thread goes on with its own work (making the GPU device
// and the renderer at a player's start; drawing the studio's frames when play begins in it), and
// handed over to the window thread after. Its first tick is asked from the opening's thread too, with the controllers' states and the sound's clock
// as the window's first frame would give them; what the tick hands over, writes and asks of the
// sound waits for that frame. A timer the page set while it opened that falls due before the
// window is ready is waited for (a second at most), so that a page that readies itself on a short
// timer (as Mur3D's games do, 30 ms after they start) is drawn in the first frame rather than its
// loading screen.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/result.h"
#include "devices/pad_state.h"
#include "js/host_settings.h"
#include "js/page_runner.h"
#include "player/play_steps.h"

namespace devices {
class SoundOutput;
}

namespace player {

// The controllers' states for the first tick, one a controller place; none without controllers.
using FirstTickPads = std::optional<std::vector<std::optional<devices::PadState>>>;

// The page's first tick, run where the page was opened.
struct FirstTick {
  bool pads_synced = false;  // with controllers: whether the page took their states
  TimedTick tick;            // a failure to take the states fails it too
};

// A frame's tick: the first tick, taken as the page opened, while `first` holds it (emptied here,
// so the next frame ticks anew), else a tick timed now.
TimedTick frame_tick(std::optional<FirstTick>& first, js::PageRunner& page, devices::SoundOutput* sound);

class PageOpening {
 public:
  // Starts opening the page at once. `pads`: the controllers' states for the first tick, none
  // without controllers. `sound`, when given, must outlive the opening (its clock is read).
  // `opened`, when given, is called on the opening's thread as soon as the page is open.
  PageOpening(js::HostSettings settings, FirstTickPads pads, devices::SoundOutput* sound,
              std::function<void()> opened = {});
  PageOpening(const PageOpening&) = delete;
  PageOpening& operator=(const PageOpening&) = delete;
  // Waits for the thread (a page still opening goes on opening: its own script limit and the
  // closes that reach it, js/leaving.h, are what stop it).
  ~PageOpening();

  // The window can draw: the first tick waits for the page's timer no longer.
  void window_ready();
  // Whether the page is opened and ticked (or failed), so that take() won't wait.
  bool done() const { return done_.load(std::memory_order_acquire); }

  // Waits for the page: it, or what stopped it ("{path}: {reason}", a script's error:
  // js::PageRunner::open's texts).
  Result<js::PageRunner> take();
  // The first tick's outcome, once taken (none when the page didn't open).
  std::optional<FirstTick> take_first_tick() { return std::exchange(first_, std::nullopt); }

 private:
  void open(js::HostSettings settings, const FirstTickPads& pads, devices::SoundOutput* sound,
            const std::function<void()>& opened);
  void wait_for_timer(js::PageRunner& page);

  Result<js::PageRunner> page_ = fail("the page was not opened");
  std::optional<FirstTick> first_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool window_ready_ = false;
  std::atomic<bool> done_ = false;
  // Only waits on the page's own thread (js::PageRunner), so a plain one; after what it writes.
  std::thread thread_;
};

}  // namespace player
