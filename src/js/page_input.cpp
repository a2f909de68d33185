// Keys, the pointer, window events and controllers handed to a running page.

#include "js/binding.h"
#include "common/format.h"
#include "common/disk_thread.h"
#include "js/kept_saver.h"
#include "js/page_host.h"
#include "val/write.h"

namespace js {
namespace {

// Calls KRHost[member] with the arguments; its result must be a boolean.
Result<bool> call_for_boolean(JSContext* ctx, const char* member, std::span<const JSValueConst> args) {
  Value function = TRY(global_function(ctx, "KRHost", member));
  Value result = TRY(call(ctx, function.get(), args));
  return to_bool(ctx, result.get());
}

}  // namespace

Result<bool> PageHost::key(std::string_view type, std::string_view key, std::string_view code, bool repeat) {
  ScriptWatch::Call call(*watch_);
  if (std::optional<std::string> over = call.refused()) return std::unexpected(std::move(*over));
  Hold hold(*this);
  JSContext* ctx = context();
  Value type_value = new_text(ctx, type);
  Value key_value = new_text(ctx, key);
  Value code_value = new_text(ctx, code);
  JSValueConst args[] = {type_value.get(), key_value.get(), code_value.get(), JS_NewBool(ctx, repeat)};
  return watched(call_for_boolean(ctx, "key", args));
}

Result<bool> PageHost::pointer(std::string_view kind, double x, double y, int32_t button, int32_t buttons,
                               double dx, double dy) {
  ScriptWatch::Call call(*watch_);
  if (std::optional<std::string> over = call.refused()) return std::unexpected(std::move(*over));
  Hold hold(*this);
  JSContext* ctx = context();
  Value kind_value = new_text(ctx, kind);
  Value numbers[] = {new_number(ctx, x), new_number(ctx, y), new_number(ctx, button), new_number(ctx, buttons),
                     new_number(ctx, dx), new_number(ctx, dy)};
  JSValueConst args[] = {kind_value.get(), numbers[0].get(), numbers[1].get(), numbers[2].get(),
                         numbers[3].get(), numbers[4].get(), numbers[5].get()};
  return watched(call_for_boolean(ctx, "pointer", args));
}

Result<void> PageHost::event(std::string_view type) {
  ScriptWatch::Call call(*watch_);
  if (std::optional<std::string> over = call.refused()) return std::unexpected(std::move(*over));
  Result<void> heard;
  {
    Hold hold(*this);
    heard = watched(eval_named(context(), common::format("KRHost.event({})", val::quote(type)), "event"));
  }
  // What a page keeps as it is left ("pagehide") has no later tick to write it, and the program
  // may end as soon as the farewell is over: the farewell lasts until it is written, or for at
  // most the disk's grace (the close's own bound leaves it behind sooner). A page left behind
  // that finishes its farewell after a later page opened its store writes nothing.
  if (state_->kept_changed) {
    state_->kept_changed = false;
    save_kept(state_);
  }
  if (type == "pagehide" && state_->store) (void)wait_for_kept_saves(*state_->store, common::kDiskGrace);
  return heard;
}

Result<void> PageHost::sync_pads(std::span<const std::optional<devices::PadState>> places) {
  ScriptWatch::Call call(*watch_);
  if (std::optional<std::string> over = call.refused()) return std::unexpected(std::move(*over));
  std::vector<std::pair<const char*, size_t>> events;
  {
    std::vector<PadSlot>& pads = state_->pads;
    if (pads.size() < places.size()) pads.resize(places.size());
    uint32_t next = 1;
    for (const PadSlot& place : pads) next = std::max(next, place.which + 1);
    for (size_t i = 0; i < pads.size(); ++i) {
      PadSlot& place = pads[i];
      const devices::PadState* entry = i < places.size() && places[i] ? &*places[i] : nullptr;
      if (!(entry != nullptr && place.pad && place.pad->name == entry->name)) {
        if (place.pad) events.emplace_back("gamepaddisconnected", i);
        if (entry != nullptr) {
          place.which = next++;
          events.emplace_back("gamepadconnected", i);
        }
      }
      place.pad = entry != nullptr ? std::optional(*entry) : std::nullopt;
    }
  }
  for (const auto& [type, i] : events) {
    Hold hold(*this);
    std::string script = common::format("KRHost.pad({}, {})", val::quote(type), i);
    if (auto sent = eval_named(context(), script, "pad"); !sent) return watched(std::move(sent));
  }
  return {};
}

}  // namespace js
