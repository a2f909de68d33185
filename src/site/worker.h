// The site worker: a check or a send can take minutes, so the studio hands each one to a thread
// of its own, which makes the one ask and hands its reply back through a one-shot channel that
// the studio looks at once a frame without waiting.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "site/client.h"
#include "site/pack.h"

namespace site {

// The one slot both ends of a reply channel share; it lives as long as either end.
struct ReplySlot {
  std::mutex lock;
  std::optional<SiteReply> reply;
  bool sent = false;
  bool sender_gone = false;  // the worker's end was dropped without sending
};

// The worker's end: sends one reply. When the studio has dropped its end, the reply goes with
// the slot.
class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<ReplySlot> slot) : slot_(std::move(slot)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&&) noexcept;
  ~ReplySender();
  void send(SiteReply reply);

 private:
  std::shared_ptr<ReplySlot> slot_;
};

// The studio's end: takes the reply once it has come, without waiting; a worker that ended
// without sending gives "the ask ended without an answer" rather than a wait for ever. It may
// be dropped at any time.
class ReplyReceiver {
 public:
  explicit ReplyReceiver(std::shared_ptr<ReplySlot> slot) : slot_(std::move(slot)) {}
  std::optional<SiteReply> try_receive();

 private:
  std::shared_ptr<ReplySlot> slot_;
};

// A new channel for one reply.
std::pair<ReplySender, ReplyReceiver> reply_channel();

// What a worker thread is given, and owns.
struct SiteJob {
  ReplySender sender;
  SitePack pack;  // made on the window thread, moved here whole
  std::string action;  // "send" sends; anything else checks
};

// The body of a worker thread: sends exactly once, the reply of send_game when the action is
// exactly "send", else of check_game. Whatever escapes the ask becomes an error text; it never
// ends the program.
void site_worker_main(SiteJob job);

}  // namespace site
