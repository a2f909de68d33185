/*
 * Runs one ask and passes its reply through a slot that sender and receiver share, each touching
 * its contents only under its lock. The sender's destructor marks a slot it leaves without having
 * sent, so that try_receive can report it once instead of returning nullopt for ever.
 */
#include "site/worker.h"

#include <exception>

namespace site {

ReplySender& ReplySender::operator=(ReplySender&& other) noexcept {
  if (this != &other) {
    this->~ReplySender();
    slot_ = std::move(other.slot_);
  }
  return *this;
}

ReplySender::~ReplySender() {
  if (!slot_) return;  // moved from
  const std::scoped_lock hold(slot_->lock);
  if (!slot_->sent) slot_->sender_gone = true;
}

void ReplySender::send(SiteReply reply) {
  const std::scoped_lock hold(slot_->lock);
  slot_->reply = std::move(reply);
  slot_->sent = true;
}

std::optional<SiteReply> ReplyReceiver::try_receive() {
  const std::scoped_lock hold(slot_->lock);
  // The reply is moved out, so later calls find nothing.
  if (slot_->reply) return std::exchange(slot_->reply, std::nullopt);
  if (slot_->sender_gone) {
    slot_->sender_gone = false;  // said once
    return fail("the ask ended without an answer");
  }
  return std::nullopt;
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
    // Making the longer text can itself throw; reply then still holds "the ask stopped", which is
    // sent below.
    try {
      reply = fail("the ask stopped: {}", error.what());
    } catch (...) {
    }
  } catch (...) {
  }
  job.sender.send(std::move(reply));
}

}  // namespace site
