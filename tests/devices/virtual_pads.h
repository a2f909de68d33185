// SDL virtual joysticks standing in for real controllers: they appear as gamepads and tell
// the test every rumble call they receive, with the test clock's time.
#pragma once

#include <SDL3/SDL.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "shake/clock.h"

namespace virtual_pads {

// A clock whose sleep only moves time on.
struct FakeClock {
  shake::Instant time{};
  shake::Clock clock() {
    return shake::Clock{.now = [this] { return time; },
                        .sleep = [this](std::chrono::milliseconds step) { time += step; }};
  }
  double seconds() const { return std::chrono::duration<double>(time.time_since_epoch()).count(); }
};

struct Call {
  bool triggers;  // RumbleTriggers rather than Rumble
  uint16_t first, second;
  double at;  // seconds on the fake clock
};

struct Pad {
  SDL_JoystickID id = 0;
  SDL_Joystick* joystick = nullptr;
  FakeClock* clock = nullptr;
  std::vector<Call> calls;
  bool fail_rumble = false;

  void axis(SDL_GamepadAxis a, int16_t value) { SDL_SetJoystickVirtualAxis(joystick, a, value); }
  // A trigger's joystick axis spans the whole range; the gamepad reads it as 0..1.
  void trigger(SDL_GamepadAxis a, double value) {
    SDL_SetJoystickVirtualAxis(joystick, a, int16_t(value * 65535 - 32768));
  }
  void button(SDL_GamepadButton b, bool down) { SDL_SetJoystickVirtualButton(joystick, b, down); }
};

struct Options {
  std::string name = "Test Pad";
  uint16_t vendor = 0, product = 0;
  bool rumble = true, trigger_rumble = true;
  uint16_t type = SDL_JOYSTICK_TYPE_GAMEPAD;
};

// Keeps the joystick subsystem open and every pad it attached, detaching them at the end.
class Bench {
 public:
  explicit Bench(FakeClock& clock) : clock_(clock) { SDL_InitSubSystem(SDL_INIT_GAMEPAD); }
  ~Bench() {
    for (auto& pad : pads_) detach(*pad);
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
  }

  Pad& attach(const Options& options) {
    auto pad = std::make_unique<Pad>();
    pad->clock = &clock_;
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = options.type;
    desc.vendor_id = options.vendor;
    desc.product_id = options.product;
    const bool gamepad = options.type == SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = gamepad ? SDL_GAMEPAD_AXIS_COUNT : 2;
    desc.nbuttons = gamepad ? SDL_GAMEPAD_BUTTON_COUNT : 1;
    desc.name = options.name.c_str();
    desc.userdata = pad.get();
    if (options.rumble) desc.Rumble = on_rumble;
    if (options.trigger_rumble) desc.RumbleTriggers = on_rumble_triggers;
    pad->id = SDL_AttachVirtualJoystick(&desc);
    pad->joystick = SDL_OpenJoystick(pad->id);
    pads_.push_back(std::move(pad));
    return *pads_.back();
  }

  void detach(Pad& pad) {
    if (pad.joystick == nullptr) return;
    SDL_CloseJoystick(pad.joystick);
    SDL_DetachVirtualJoystick(pad.id);
    pad.joystick = nullptr;
  }

 private:
  static bool SDLCALL on_rumble(void* userdata, Uint16 low, Uint16 high) {
    auto* pad = static_cast<Pad*>(userdata);
    pad->calls.push_back(Call{false, low, high, pad->clock->seconds()});
    if (pad->fail_rumble) return SDL_SetError("the motor is stuck");
    return true;
  }
  static bool SDLCALL on_rumble_triggers(void* userdata, Uint16 left, Uint16 right) {
    auto* pad = static_cast<Pad*>(userdata);
    pad->calls.push_back(Call{true, left, right, pad->clock->seconds()});
    return true;
  }

  FakeClock& clock_;
  std::vector<std::unique_ptr<Pad>> pads_;
};

}  // namespace virtual_pads
