#include "shake/rumble.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "shake/controllers.h"

namespace shake {

namespace {

constexpr double kLongestRumbleMs = 5000;
// SDL stops a rumble by itself after the time it is given; it is given a second more than the
// rumble's own, so that the stop below is the one that counts and SDL's is only a safety net.
constexpr uint32_t kSdlMarginMs = 1000;

double strength(double x) { return std::isnan(x) ? 0 : std::clamp(x, 0.0, 1.0); }

uint16_t motor(double x) { return static_cast<uint16_t>(std::lround(x * 65535)); }

// Writes all four motors; triggers only where the gamepad has trigger motors.
Result<void> write(SDL_Gamepad* pad, double strong, double weak, double left, double right, uint32_t ms) {
  if (!SDL_RumbleGamepad(pad, motor(strong), motor(weak), ms)) return fail("{}", SDL_GetError());
  const SDL_PropertiesID properties = SDL_GetGamepadProperties(pad);
  if (SDL_GetBooleanProperty(properties, SDL_PROP_GAMEPAD_CAP_TRIGGER_RUMBLE_BOOLEAN, false)) {
    if (!SDL_RumbleGamepadTriggers(pad, motor(left), motor(right), ms)) return fail("{}", SDL_GetError());
  }
  return {};
}

void silence(SDL_Gamepad* pad) {
  (void)write(pad, 0, 0, 0, 0, 0);
  SDL_CloseGamepad(pad);
}

}  // namespace

Rumble::Rumble(Clock clock) : clock_(std::move(clock)) {}

Rumble::Rumble(Rumble&& other) noexcept : clock_(std::move(other.clock_)), stops_(std::exchange(other.stops_, {})) {}

Rumble& Rumble::operator=(Rumble&& other) noexcept {
  if (this != &other) {
    stop_all();
    clock_ = std::move(other.clock_);
    stops_ = std::exchange(other.stops_, {});
  }
  return *this;
}

Rumble::~Rumble() { stop_all(); }

void Rumble::stop_all() {
  for (const Stop& stop : stops_) silence(stop.pad);
  stops_.clear();
}

Result<void> Rumble::run(size_t device, double strong, double weak, double left, double right, double duration) {
  const auto controllers = raw_controllers();
  if (device >= controllers.size()) return fail("no such controller");
  const uint32_t id = controllers[device];
  if (!SDL_IsGamepad(id)) return fail("it isn't a gamepad: no motors to run");
  SDL_Gamepad* pad = SDL_OpenGamepad(id);
  if (pad == nullptr) return fail("it isn't a gamepad: no motors to run");

  strong = strength(strong);
  weak = strength(weak);
  left = strength(left);
  right = strength(right);
  // The new request replaces a pending stop of the same controller.
  std::vector<Stop> replaced;
  for (auto it = stops_.begin(); it != stops_.end();) {
    if (it->controller == id) {
      replaced.push_back(*it);
      it = stops_.erase(it);
    } else {
      ++it;
    }
  }
  duration = std::isnan(duration) ? 0 : std::clamp(duration, 0.0, kLongestRumbleMs);
  const bool runs = duration > 0 && (strong > 0 || weak > 0 || left > 0 || right > 0);
  if (!runs) strong = weak = left = right = 0;
  const auto ms = static_cast<uint32_t>(std::ceil(duration));
  auto written = write(pad, strong, weak, left, right, runs ? ms + kSdlMarginMs : 0);
  if (!written) {
    // The motors still run as before, so their stop stays.
    stops_.insert(stops_.end(), replaced.begin(), replaced.end());
    SDL_CloseGamepad(pad);
    return written;
  }
  for (const Stop& stop : replaced) SDL_CloseGamepad(stop.pad);
  if (!runs) {
    SDL_CloseGamepad(pad);
    return written;
  }
  const auto length = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double, std::milli>(duration));
  stops_.push_back(Stop{.controller = id, .pad = pad, .at = clock_.now() + length});
  return {};
}

void Rumble::stop_expired() {
  if (stops_.empty()) return;
  const Instant now = clock_.now();
  std::erase_if(stops_, [now](const Stop& stop) {
    if (stop.at > now) return false;
    silence(stop.pad);
    return true;
  });
}

}  // namespace shake
