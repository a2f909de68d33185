#include "js/page_runner.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/invariant.h"
#include "js/leaving.h"

namespace js {
namespace {

// The text a call that didn't come back is left behind with.
std::string left_behind_text(JobThread::Outcome outcome, std::chrono::milliseconds limit) {
  return outcome == JobThread::Outcome::leaving ? closing_text() : overran_text(limit);
}

}  // namespace

PageRunner::PageRunner(std::unique_ptr<JobThread> thread, std::shared_ptr<Page> page, std::chrono::milliseconds limit)
    : thread_(std::move(thread)), page_(std::move(page)), limit_(limit) {}

Result<PageRunner> PageRunner::open(HostSettings settings) {
  if (std::optional<std::string> refused = left_behind_refusal()) return std::unexpected(std::move(*refused));
  // Nothing opens while a close asked of the page waits to be carried out: its script would be
  // stopped at once, or left behind.
  if (PageClosing{settings.closing}.asked()) return std::unexpected(closing_text());
  auto thread = std::make_unique<JobThread>(PageClosing{settings.closing});
  auto page = std::make_shared<Page>();
  const std::chrono::milliseconds limit = settings.opening_limit;
  auto opened = std::make_shared<Result<void>>(fail("the page was not opened"));
  const JobThread::Outcome outcome = thread->run(
      [page, opened, settings = std::move(settings)]() mutable {
        Result<PageHost> host = PageHost::open(std::move(settings));
        if (!host) {
          *opened = std::unexpected(std::move(host.error()));
          return;
        }
        page->host.emplace(std::move(*host));
        *opened = {};
      },
      limit + kLeaveGrace);
  if (outcome != JobThread::Outcome::done) return std::unexpected(left_behind_text(outcome, limit));
  TRY(std::move(*opened));
  return PageRunner(std::move(thread), std::move(page), limit);
}

PageRunner& PageRunner::operator=(PageRunner&& other) noexcept {
  if (this == &other) return *this;
  close();
  thread_ = std::move(other.thread_);
  page_ = std::move(other.page_);
  limit_ = other.limit_;
  left_behind_ = std::move(other.left_behind_);
  spare_state_ = std::move(other.spare_state_);
  lent_ = std::move(other.lent_);
  waiting_ = std::move(other.waiting_);
  calling_ = false;
  pads_synced_ = std::move(other.pads_synced_);
  return *this;
}

PageRunner::~PageRunner() { close(); }

void PageRunner::settle() {
  if (lent_) lent_->fill();
  lent_.reset();
}

void PageRunner::close() {
  settle();
  // The last share of the page goes with a job that does nothing, so the page is freed where it ran.
  if (thread_ && page_) static_cast<void>(thread_->run([page = std::move(page_)] {}, limit_ + kLeaveGrace));
  page_.reset();
  thread_.reset();
}

template <class T>
Result<T> PageRunner::call(std::function<Result<T>(PageHost&)> step) {
  if (left_behind_) return std::unexpected(*left_behind_);
  if (calling_) common::broken_invariant("a call into a page while another into it runs");
  settle();
  auto answer = std::make_shared<Result<T>>(std::unexpected(std::string()));
  // Read while the page's thread is idle: the limit the call will have (it can only be the
  // opening's when the call begins before the opening's end).
  limit_ = page_->host->script_limit();
  calling_ = true;
  const JobThread::Outcome outcome = thread_->run(
      [page = page_, answer, step = std::move(step)] { *answer = step(*page->host); }, limit_ + kLeaveGrace, waiting_);
  calling_ = false;
  if (outcome == JobThread::Outcome::done) return std::move(*answer);
  left_behind_ = left_behind_text(outcome, limit_);
  page_.reset();  // the thread holds what it still needs
  return std::unexpected(*left_behind_);
}

HostState& PageRunner::state() {
  if (page_) return page_->host->state();
  if (!spare_state_) spare_state_ = std::make_unique<HostState>();
  return *spare_state_;
}

Result<PageTake> PageRunner::tick(double now, bool fill) {
  Result<PageTake> take = call<PageTake>([now, fill](PageHost& host) { return host.tick(now, fill); });
  if (take) lent_ = take->lent;
  return take;
}

Result<std::string> PageRunner::ask(std::string_view expression) {
  return call<std::string>([expression = std::string(expression)](PageHost& host) { return host.ask(expression); });
}

Result<bool> PageRunner::key(std::string_view type, std::string_view key, std::string_view code, bool repeat) {
  return call<bool>([type = std::string(type), key = std::string(key), code = std::string(code), repeat](PageHost& host) {
    return host.key(type, key, code, repeat);
  });
}

Result<bool> PageRunner::pointer(std::string_view kind, double x, double y, int32_t button, int32_t buttons, double dx,
                                 double dy) {
  return call<bool>([kind = std::string(kind), x, y, button, buttons, dx, dy](PageHost& host) {
    return host.pointer(kind, x, y, button, buttons, dx, dy);
  });
}

Result<void> PageRunner::event(std::string_view type) {
  return call<void>([type = std::string(type)](PageHost& host) { return host.event(type); });
}

Result<void> PageRunner::sync_pads(std::span<const std::optional<devices::PadState>> places) {
  // (no round trip to the page's thread a frame while no controller moves, or none is there)
  if (!left_behind_ && pads_synced_ && std::ranges::equal(*pads_synced_, places)) return {};
  std::vector<std::optional<devices::PadState>> handed(places.begin(), places.end());
  TRY(call<void>([handed](PageHost& host) { return host.sync_pads(handed); }));
  pads_synced_ = std::move(handed);
  return {};
}

}  // namespace js
