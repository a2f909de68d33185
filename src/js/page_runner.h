// A page played by the program: a PageHost on a thread of its own, handed each call and waited
// for with a bound, so that no page can hold the program. A call that runs past the page's script
// limit and doesn't stop within `kLeaveGrace` more (a native step the script watch can't stop), or
// that is still running that long on the clock after a close reached it (js/leaving.h: whatever
// it waits on), is left behind with the page: it fails with the limit's text (or the closing
// text), so does every later call, and nothing touches that page again. The page's own thread
// finishes the call alone and then frees the page. While a call runs, the caller may go on
// drawing and hearing its window's close (while_waiting).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "devices/pad_state.h"
#include "js/host_settings.h"
#include "js/host_state.h"
#include "js/job_thread.h"
#include "js/page_host.h"

namespace js {

class PageRunner {
 public:
  // Opens the page on its thread: PageHost::open's failures, the limit's or the closing text
  // when the load was left behind, left_behind_refusal's text while too many pages are left
  // behind already, or the closing text at once while a close asked of the page waits to be
  // carried out (js/leaving.h).
  // `settings.closing` is the page's own close, besides the program's.
  static Result<PageRunner> open(HostSettings settings);

  // Called on the caller's thread about every frame while a call into the page runs; it must not
  // call into this page.
  void while_waiting(std::function<void()> waiting) { waiting_ = std::move(waiting); }

  // PageHost's calls, on the page's thread; each fails as PageHost's does, or with the text the
  // page was left behind with. With `fill` false a tick's take borrows its canvas pictures from
  // the page: the caller fills it (PageTake::fill, off the page's thread), or the runner does
  // before its next call into the page.
  Result<PageTake> tick(double now, bool fill = true);
  Result<std::string> ask(std::string_view expression);
  Result<bool> key(std::string_view type, std::string_view key, std::string_view code, bool repeat);
  Result<bool> pointer(std::string_view kind, double x, double y, int32_t button, int32_t buttons,
                       double dx, double dy);
  Result<void> event(std::string_view type);
  // The controllers' states handed to the page; states equal to the last handed are not handed
  // again (the page holds them already).
  Result<void> sync_pads(std::span<const std::optional<devices::PadState>> places);

  // The page's host state, read and written between calls; once the page was left behind, a
  // state of the runner's own that no page writes.
  HostState& state();
  // Why the page was left behind, when it was.
  const std::optional<std::string>& left_behind() const { return left_behind_; }

  PageRunner(PageRunner&&) noexcept = default;
  PageRunner& operator=(PageRunner&& other) noexcept;
  // The page is freed on its own thread.
  ~PageRunner();

 private:
  // What the page's thread and the runner share: the thread's calls keep it for as long as they run.
  struct Page {
    std::optional<PageHost> host;
  };

  PageRunner(std::unique_ptr<JobThread> thread, std::shared_ptr<Page> page, std::chrono::milliseconds limit);

  // Runs `step` on the page's thread; the error it is left behind with when it doesn't come back.
  template <class T>
  Result<T> call(std::function<Result<T>(PageHost&)> step);
  void close();
  // Fills the last take's pictures, if nobody did, while the page's thread is idle.
  void settle();

  std::unique_ptr<JobThread> thread_;
  std::shared_ptr<Page> page_;
  std::chrono::milliseconds limit_{};
  std::optional<std::string> left_behind_;
  std::unique_ptr<HostState> spare_state_;
  std::shared_ptr<LentPictures> lent_;
  std::function<void()> waiting_;
  bool calling_ = false;  // a call is waited for (and `waiting_` may be running)
  std::optional<std::vector<std::optional<devices::PadState>>> pads_synced_;  // what sync_pads last handed
};

}  // namespace js
