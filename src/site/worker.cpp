#include "site/worker.h"

#include <exception>

namespace site {

void ReplySender::send(SiteReply reply) {
  const std::scoped_lock hold(slot_->lock);
  slot_->reply = std::move(reply);
}

std::optional<SiteReply> ReplyReceiver::try_receive() {
  const std::scoped_lock hold(slot_->lock);
  return std::exchange(slot_->reply, std::nullopt);
}

std::pair<ReplySender, ReplyReceiver> reply_channel() {
  auto slot = std::make_shared<ReplySlot>();
  return {ReplySender(slot), ReplyReceiver(slot)};
}

void site_worker_main(SiteJob job) {
  // Made before the ask, so that a failure to make texts can still be answered.
  SiteReply reply = fail("the ask stopped");
  try {
    reply = job.action == "send" ? send_game(job.pack) : check_game(job.pack);
  } catch (const std::exception& error) {
    try {
      reply = fail("the ask stopped: {}", error.what());
    } catch (...) {
    }
  } catch (...) {
  }
  job.sender.send(std::move(reply));
}

}  // namespace site
