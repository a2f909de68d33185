// The host object KR: the one way a page's scripts reach the native side. Every function
// member works on the page's HostState and returns at once.
#include <cstring>
#include <mutex>

#include "common/format.h"
#include "js/binding.h"
#include "js/kept.h"
#include "js/page_files.h"
#include "js/page_host.h"
#include "js/page_memory.h"

namespace js {
namespace {

// Rumble requests aren't charged to the page's memory as log lines and sound commands are, so this
// count is what bounds their queue: padRumble drops a request that finds this many waiting.
constexpr size_t kMostRumbleRequests = 256;

// Charges the page's memory for `bytes` more waiting in a queue the window thread takes (the log,
// the sound commands), whose charge so far is `charged`: what was charged for a queue taken since
// is given back first. False with the engine's error thrown when the page memory refuses.
template <class Queue>
bool charge_waiting(JSContext* ctx, const Queue& queue, std::size_t& charged, std::size_t bytes) {
  // The charge for a taken queue comes back only here, at the next push. With 300 bytes charged
  // for lines since taken, a new 100-byte line first releases the 300 and restarts the count at 0,
  // then charges 100.
  if (queue.empty() && charged != 0) {
    release_page(JS_GetRuntime(ctx), charged);
    charged = 0;
  }
  // On a refusal `charged` stays as it was, so the caller must return without pushing, or the
  // queue would hold bytes nobody counted.
  if (!charge_page(ctx, bytes)) return false;
  charged += bytes;
  return true;
}

// The controller place of an index, when there is one.
const PadSlot* place_at(const HostState& state, uint64_t i) {
  // The index is compared at its full 64 bits before it is narrowed, so a huge index from a script
  // gives null rather than wrapping onto a real place.
  return i < state.pads.size() ? &state.pads[static_cast<size_t>(i)] : nullptr;
}

// Takes place_at's result as it is, null included. True also means that `place->pad` is set, which
// padTriggers and padRumble rely on before they read it.
bool can_shake(const PadSlot* place) { return place != nullptr && place->pad && place->pad->shakes; }

JSValue array_of(JSContext* ctx, std::span<const double> numbers) {
  JSValue array = JS_NewArray(ctx);
  if (JS_IsException(array)) return array;
  for (size_t i = 0; i < numbers.size(); ++i) {
    // JS_SetPropertyUint32 takes over the number's value even when it fails, so only the array is
    // left to free; the engine's error stays pending for the script.
    if (JS_SetPropertyUint32(ctx, array, static_cast<uint32_t>(i), JS_NewNumber(ctx, numbers[i])) < 0) {
      JS_FreeValue(ctx, array);
      return JS_EXCEPTION;
    }
  }
  return array;
}

// Flattens the places into one list with a stride of 23, so a script finds place i at i * 23
// (place 2 begins at 46): `which`, the standard flag, then the buttons and the axes. The stride
// holds only while buttons and axes come to 21 numbers together.
std::vector<double> pad_numbers(const std::vector<PadSlot>& pads) {
  std::vector<double> numbers;
  numbers.reserve(pads.size() * 23);
  for (const PadSlot& place : pads) {
    if (!place.pad) {
      // An empty place is filled with zeros instead of being skipped, which keeps the later places
      // at their offsets.
      numbers.insert(numbers.end(), 23, 0);
      continue;
    }
    numbers.push_back(place.which);
    numbers.push_back(place.pad->standard ? 1 : 0);
    numbers.insert(numbers.end(), place.pad->buttons.begin(), place.pad->buttons.end());
    numbers.insert(numbers.end(), place.pad->axes.begin(), place.pad->axes.end());
  }
  return numbers;
}

// Sets members on an object it only borrows: the `Value` that owns `kr` must outlive its last use,
// which is why install_kr moves `kr` away only at its end.
class Builder {
 public:
  Builder(JSContext* ctx, JSValueConst kr) : ctx_(ctx), kr_(kr) {}

  Result<void> function(const char* name, int length, Native body) {
    Value made = TRY(make_native(ctx_, name, length, std::move(body)));
    return set_member(ctx_, kr_, name, std::move(made));
  }
  Result<void> value(const char* name, Value member) { return set_member(ctx_, kr_, name, std::move(member)); }

 private:
  JSContext* ctx_;
  JSValueConst kr_;
};

}  // namespace

Result<void> install_kr(const HostSettings& settings, const std::filesystem::path& page_folder,
                        const std::shared_ptr<HostState>& state, JSContext* ctx) {
  Value kr(ctx, JS_NewObject(ctx));
  if (kr.is_exception()) return std::unexpected(exception_text(ctx));
  Builder b(ctx, kr.get());
  // Results are gathered here and checked together below, so a failed member doesn't stop the next
  // ones from being tried.
  std::vector<Result<void>> made;

  made.push_back(b.function("now", 0, [state](Args& a) { return JS_NewNumber(a.ctx(), state->now()); }));
  made.push_back(b.function("log", 2, [state](Args& a) -> JSValue {
    // What a script says while it is being stopped (the errors the stop itself makes) is not its own.
    if (state->stopping != nullptr && state->stopping->load(std::memory_order_relaxed)) return JS_UNDEFINED;
    auto kind = a.text(0);
    if (!kind) return JS_EXCEPTION;
    auto text = a.text(1);
    if (!text) return JS_EXCEPTION;
    // Charged before the push: charge_waiting knows a taken queue by its being empty, and a line
    // pushed first would hide that and keep the old charge.
    if (!charge_waiting(a.ctx(), state->log, state->log_bytes, sizeof(ConsoleLine) + kind->size() + text->size())) {
      return JS_EXCEPTION;
    }
    state->log.push_back({std::move(*kind), std::move(*text)});
    return JS_UNDEFINED;
  }));
  made.push_back(b.function("kept", 1, [state](Args& a) -> JSValue {
    auto key = a.text(0);
    if (!key) return JS_EXCEPTION;
    auto found = state->kept.find(*key);
    // A missing key gives undefined, which a script can tell from a kept empty string.
    if (found == state->kept.end()) return JS_UNDEFINED;
    return new_text(a.ctx(), found->second).release();
  }));
  // (key, value or null): false when the value would take the kept values past their quota, and
  // then nothing changes.
  made.push_back(b.function("keep", 2, [state](Args& a) -> JSValue {
    auto key = a.text(0);
    if (!key) return JS_EXCEPTION;
    JSValueConst value = a.at(1);
    const auto held = state->kept.find(*key);
    const bool there = held != state->kept.end();
    const std::size_t before = there ? kept_bytes(held->first, held->second) : 0;
    const std::size_t units_before = there ? kept_units(held->first) + kept_units(held->second) : 0;
    // Null or undefined removes the key. For a key that isn't there `before` is 0, so nothing is
    // released, yet the call still marks the values changed and gives true.
    if (JS_IsNull(value) || JS_IsUndefined(value)) {
      if (there) {
        // The disk thread copies `kept` under this mutex while it saves (write_waiting), so each
        // change to the map here takes it.
        const std::scoped_lock lock(state->kept_mutex);
        state->kept.erase(held);
        state->kept_units -= units_before;
      }
      release_page(JS_GetRuntime(a.ctx()), before);
    } else {
      auto text = a.text(1);
      if (!text) return JS_EXCEPTION;
      const std::size_t units_after = kept_units(*key) + kept_units(*text);
      // The old entry's units are taken off before the new ones are added. With 5242878 units kept
      // and an entry of 5, one of 7 reaches exactly 5242880 and is let in, while one of 8 is
      // refused. An entry that doesn't grow skips the test.
      if (units_after > units_before && state->kept_units - units_before + units_after > kKeptQuota) {
        return JS_FALSE;
      }
      const std::size_t after = kept_bytes(*key, *text);
      // Only the difference in bytes is charged, and before the map is touched, so a refusal by
      // the page memory leaves the old value in place.
      if (after > before && !charge_page(a.ctx(), after - before)) return JS_EXCEPTION;
      if (after < before) release_page(JS_GetRuntime(a.ctx()), before - after);
      const std::scoped_lock lock(state->kept_mutex);
      state->kept[*key] = std::move(*text);
      // For a shrinking entry the unsigned difference wraps, and the addition wraps back to the
      // right total.
      state->kept_units += units_after - units_before;
    }
    state->kept_changed = true;
    return JS_TRUE;
  }));
  made.push_back(b.function("screen", 0, [state](Args& a) { return array_of(a.ctx(), state->screen); }));
  made.push_back(b.function("pads", 0, [state](Args& a) { return array_of(a.ctx(), pad_numbers(state->pads)); }));
  made.push_back(b.function("padId", 1, [state](Args& a) -> JSValue {
    auto i = a.index(0);
    if (!i) return JS_EXCEPTION;
    const PadSlot* place = place_at(*state, *i);
    if (place == nullptr || !place->pad) return JS_UNDEFINED;
    return new_text(a.ctx(), place->pad->name).release();
  }));
  made.push_back(b.function("padShakes", 1, [state](Args& a) -> JSValue {
    auto i = a.index(0);
    if (!i) return JS_EXCEPTION;
    return JS_NewBool(a.ctx(), can_shake(place_at(*state, *i)));
  }));
  made.push_back(b.function("padTriggers", 1, [state](Args& a) -> JSValue {
    auto i = a.index(0);
    if (!i) return JS_EXCEPTION;
    const PadSlot* place = place_at(*state, *i);
    return JS_NewBool(a.ctx(), can_shake(place) && place->pad->triggers);
  }));
  made.push_back(b.function("padRumble", 6, [state](Args& a) -> JSValue {
    auto i = a.index(0);
    if (!i) return JS_EXCEPTION;
    double numbers[5];
    // The five numbers are converted before the place is looked up, so a bad argument throws even
    // when no controller is there.
    for (int k = 0; k < 5; ++k) {
      auto number = a.number(k + 1);
      if (!number) return JS_EXCEPTION;
      numbers[k] = *number;
    }
    const PadSlot* place = place_at(*state, *i);
    // A place that can't shake, or a full queue, drops the request without an error.
    if (!can_shake(place) || state->rumble.size() >= kMostRumbleRequests) return JS_UNDEFINED;
    bool triggers = place->pad->triggers;
    state->rumble.push_back({.slot = *i, .strong = numbers[0], .weak = numbers[1], .duration = numbers[2],
                             .left = triggers ? numbers[3] : 0, .right = triggers ? numbers[4] : 0});
    return JS_UNDEFINED;
  }));
  // Without an audio rate none of the audio members exist on KR.
  if (settings.audio_rate) {
    made.push_back(b.function("audio", 7, [state](Args& a) -> JSValue {
      auto op = a.u32(0);
      if (!op) return JS_EXCEPTION;
      double numbers[6];
      for (int k = 0; k < 6; ++k) {
        auto number = a.number(k + 1);
        if (!number) return JS_EXCEPTION;
        numbers[k] = *number;
      }
      if (!charge_waiting(a.ctx(), state->sound, state->sound_bytes, sizeof(audio::SoundCommand))) return JS_EXCEPTION;
      state->sound.emplace_back(audio::SoundOperation{*op, numbers[0], numbers[1], numbers[2], numbers[3],
                                               numbers[4], numbers[5]});
      return JS_UNDEFINED;
    }));
    made.push_back(b.function("audioBuffer", 2, [state](Args& a) -> JSValue {
      auto id = a.u32(0);
      if (!id) return JS_EXCEPTION;
      JSValueConst samples = a.at(1);
      // The bytes are copied below as raw floats with no conversion, so no other element type can
      // be let through.
      if (!is_typed_array(samples, JS_TYPED_ARRAY_FLOAT32)) {
        return JS_ThrowTypeError(a.ctx(), "%s", conversion_error(a.ctx(), "Float32Array", samples).c_str());
      }
      audio::SoundBuffer buffer{.id = *id, .samples = {}};
      if (auto bytes = typed_array_bytes(a.ctx(), samples)) {
        // The mixer keeps the samples for as long as the page plays.
        if (!charge_page(a.ctx(), bytes->size())) return JS_EXCEPTION;
        buffer.samples.resize(bytes->size() / sizeof(float));
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (!buffer.samples.empty()) {
          std::memcpy(buffer.samples.data(), bytes->data(), buffer.samples.size() * sizeof(float));
        }
      }
      // Only the command's fixed size joins `sound_bytes`. The samples were charged apart, so
      // their charge stays when the queue is taken.
      if (!charge_waiting(a.ctx(), state->sound, state->sound_bytes, sizeof(audio::SoundCommand))) return JS_EXCEPTION;
      state->sound.emplace_back(std::move(buffer));
      return JS_UNDEFINED;
    }));
    made.push_back(b.function("audioTime", 0, [state](Args& a) { return JS_NewNumber(a.ctx(), state->audio_time); }));
    made.push_back(b.value("audioRate", new_number(ctx, *settings.audio_rate)));
  }
  // Copied because the function can be called long after install_kr returns, when the `settings`
  // reference may no longer be valid.
  std::filesystem::path games = settings.games;
  made.push_back(b.function("read", 1, [games, page_folder](Args& a) -> JSValue {
    auto url = a.text(0);
    if (!url) return JS_EXCEPTION;
    std::optional<std::string> text = read_page_file(games, page_folder, *url);
    if (!text) return JS_UNDEFINED;
    return new_text(a.ctx(), *text).release();
  }));
  made.push_back(b.value("gpu", new_text(ctx, settings.gpu)));
  made.push_back(b.value("gpuVendor", new_text(ctx, "Kestrune")));
  made.push_back(b.value("cores", new_number(ctx, settings.cores)));
  made.push_back(b.value("platform", new_text(ctx, common::format("{} {}", "linux", "x86_64"))));
  made.push_back(b.value("hash", new_text(ctx, settings.hash)));
  made.push_back(b.value("page", new_text(ctx, settings.page)));

  // The first failure in the order above is returned, and KR becomes a global only after this
  // loop, so no script sees a partly built object.
  for (const Result<void>& result : made) {
    if (!result) return result;
  }
  Value global(ctx, JS_GetGlobalObject(ctx));
  return set_member(ctx, global.get(), "KR", std::move(kr));
}

}  // namespace js
