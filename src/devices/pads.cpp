/*
 * Keeps the connected SDL gamepads in numbered places and turns each into a PadState. A poll()
 * updates SDL, frees the places of controllers that have gone, opens new ones, renews the pairing
 * with the shake devices if it is due, and then reads the places. The place number indexes both
 * slots_ and pairs_ and is also the slot of a rumble request, so a rumble finds no device until
 * poll() has run. Gamepads and the SDL subsystem have one owner at a time: moves hand them over
 * and close() gives them back.
 */
#include "devices/pads.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "common/format.h"
#include "shake/pair.h"

namespace devices {

namespace {

constexpr auto kPairingInterval = std::chrono::milliseconds(500);
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// The web's standard buttons in order, as SDL names them; the triggers (6 and 7) are axes.
constexpr std::array<SDL_GamepadButton, 17> kWebButtons{
    SDL_GAMEPAD_BUTTON_SOUTH,         SDL_GAMEPAD_BUTTON_EAST,           SDL_GAMEPAD_BUTTON_WEST,
    SDL_GAMEPAD_BUTTON_NORTH,         SDL_GAMEPAD_BUTTON_LEFT_SHOULDER,  SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER,
    SDL_GAMEPAD_BUTTON_INVALID,       SDL_GAMEPAD_BUTTON_INVALID,        SDL_GAMEPAD_BUTTON_BACK,
    SDL_GAMEPAD_BUTTON_START,         SDL_GAMEPAD_BUTTON_LEFT_STICK,     SDL_GAMEPAD_BUTTON_RIGHT_STICK,
    SDL_GAMEPAD_BUTTON_DPAD_UP,       SDL_GAMEPAD_BUTTON_DPAD_DOWN,      SDL_GAMEPAD_BUTTON_DPAD_LEFT,
    SDL_GAMEPAD_BUTTON_DPAD_RIGHT,    SDL_GAMEPAD_BUTTON_GUIDE,
};
constexpr std::array<SDL_GamepadAxis, 6> kReadAxes{
    SDL_GAMEPAD_AXIS_LEFTX, SDL_GAMEPAD_AXIS_LEFTY,        SDL_GAMEPAD_AXIS_RIGHTX,
    SDL_GAMEPAD_AXIS_RIGHTY, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER,
};

// SDL's axis as -1..1, both ends reaching 1 exactly.
double axis_value(int16_t raw) { return raw >= 0 ? raw / 32767.0 : raw / 32768.0; }

// The joystick's name, used for pairing with the names shake lists; state_of shows the gamepad's
// name instead.
std::string joystick_name(SDL_Gamepad* pad) {
  const char* name = SDL_GetJoystickName(SDL_GetGamepadJoystick(pad));
  return name ? name : "";
}

}  // namespace

// The clock is copied before it is moved from: members are initialised in declaration order, and
// clock_ is declared before rumble_.
Pads::Pads(std::ostream& err, shake::Clock clock) : err_(&err), clock_(clock), rumble_(std::move(clock)) {}

std::optional<Pads> Pads::open() { return open(std::cerr); }

std::optional<Pads> Pads::open(std::ostream& err, shake::Clock clock) {
  // Controllers are read whether or not a window of ours has the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD)) {
    err << common::format("no controllers: {}\n", SDL_GetError());
    return std::nullopt;
  }
  // The temporary is destroyed with subsystem_ still false, so its close() doesn't shut the
  // subsystem just opened. The flag is set only on the object that stays.
  std::optional<Pads> pads(Pads(err, std::move(clock)));
  pads->subsystem_ = true;
  return pads;
}

// The source is left with no places and a false subsystem_, so its destructor closes no gamepad
// and doesn't quit the subsystem that now belongs here.
Pads::Pads(Pads&& other) noexcept
    : err_(other.err_),
      clock_(std::move(other.clock_)),
      subsystem_(std::exchange(other.subsystem_, false)),
      slots_(std::exchange(other.slots_, {})),
      pairs_(std::exchange(other.pairs_, {})),
      rumble_(std::move(other.rumble_)),
      paired_at_(other.paired_at_),
      warned_(other.warned_) {}

Pads& Pads::operator=(Pads&& other) noexcept {
  if (this != &other) {
    // What this object holds must be given back before it is overwritten. SDL counts subsystem
    // openings, so quitting this one leaves the other's in force.
    close();
    err_ = other.err_;
    clock_ = std::move(other.clock_);
    subsystem_ = std::exchange(other.subsystem_, false);
    slots_ = std::exchange(other.slots_, {});
    pairs_ = std::exchange(other.pairs_, {});
    rumble_ = std::move(other.rumble_);
    paired_at_ = other.paired_at_;
    warned_ = other.warned_;
  }
  return *this;
}

Pads::~Pads() { close(); }

void Pads::close() {
  rumble_ = shake::Rumble(clock_);  // stops what still runs while SDL is still open
  // Gamepads are closed before the subsystem they belong to is quit. Emptying the places and
  // clearing the flag leaves nothing for a second close() to release.
  for (auto& slot : slots_) {
    if (slot) SDL_CloseGamepad(slot->pad);
  }
  slots_.clear();
  pairs_.clear();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
  subsystem_ = false;
}

std::vector<std::optional<PadState>> Pads::poll() {
  // SDL keeps each gamepad's state itself; its queued gamepad events are drained unread.
  SDL_UpdateGamepads();
  // SDL's joystick and gamepad event numbers lie in this range, which ends just below the first
  // touch event, so other input stays queued.
  SDL_FlushEvents(SDL_EVENT_JOYSTICK_AXIS_MOTION, SDL_EVENT_FINGER_DOWN - 1);

  int count = 0;
  // The array is SDL's allocation and must be freed here. If SDL gives none, the connected list
  // stays empty and every place is freed below.
  SDL_JoystickID* ids = SDL_GetGamepads(&count);
  std::vector<uint32_t> connected;
  if (ids != nullptr) {
    connected.assign(ids, ids + count);
    SDL_free(ids);
  }
  // Controllers found in the same poll take places in ascending id order, whatever order SDL lists
  // them in.
  std::ranges::sort(connected);

  // A place is emptied, not erased, so that later ones keep their numbers: if 1 of 0, 1 and 2
  // goes, 2 stays 2 and the next controller takes 1.
  for (auto& slot : slots_) {
    if (slot && std::ranges::find(connected, slot->id) == connected.end()) {
      SDL_CloseGamepad(slot->pad);
      slot.reset();
    }
  }
  for (uint32_t id : connected) {
    if (std::ranges::any_of(slots_, [id](const auto& slot) { return slot && slot->id == id; })) continue;
    SDL_Gamepad* pad = SDL_OpenGamepad(id);
    // A controller that fails to open gets no place, so the next poll tries it again.
    if (pad == nullptr) continue;
    Place place{.id = id, .pad = pad};
    auto free = std::ranges::find_if(slots_, [](const auto& slot) { return !slot.has_value(); });
    if (free != slots_.end()) {
      *free = place;
    } else {
      slots_.push_back(place);
    }
  }

  const auto now = clock_.now();
  // The first poll pairs at once, as paired_at_ is still empty; later ones leave the pairing alone
  // until the interval has passed.
  if (!paired_at_ || now - *paired_at_ > kPairingInterval) {
    paired_at_ = now;
    pair_again();
  }

  std::vector<std::optional<PadState>> states;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i]) {
      states.emplace_back();
    } else {
      states.emplace_back(state_of(*slots_[i], i));
    }
  }
  return states;
}

void Pads::pair_again() {
  // The two lists are read as parallel, the same index meaning the same device. They are fetched
  // separately, so the loop below stops at the shorter one.
  const auto seen = shake::list();
  const auto ids = shake::raw_controllers();
  pairs_.assign(slots_.size(), std::nullopt);
  // SDL reads and shakes the same controllers, so a place whose controller is itself in the list
  // takes that entry: two controllers of one model share a name, and pairing by name alone could
  // give each the other's motors. Whatever is left is paired by name.
  std::vector<bool> taken(seen.size(), false);
  for (size_t place = 0; place < slots_.size(); ++place) {
    if (!slots_[place]) continue;
    for (size_t device = 0; device < ids.size() && device < seen.size(); ++device) {
      if (ids[device] != slots_[place]->id || taken[device]) continue;
      pairs_[place] = Paired{.device = device, .seen = seen[device]};
      taken[device] = true;
      break;
    }
  }
  // Only unpaired places go into the name pairing, so their positions shift and place_of leads
  // back: if only place 2 is left, its name is places[0] and place_of[0] is 2. device_of does the
  // same for devices.
  std::vector<std::optional<std::string>> places;
  std::vector<size_t> place_of;
  for (size_t place = 0; place < slots_.size(); ++place) {
    if (slots_[place] && !pairs_[place]) {
      places.push_back(joystick_name(slots_[place]->pad));
      place_of.push_back(place);
    }
  }
  std::vector<std::string> devices;
  std::vector<size_t> device_of;
  for (size_t device = 0; device < seen.size(); ++device) {
    if (!taken[device]) {
      devices.push_back(seen[device].name);
      device_of.push_back(device);
    }
  }
  const auto paired = shake::pair(places, devices);
  for (size_t i = 0; i < paired.size(); ++i) {
    if (!paired[i]) continue;
    const size_t device = device_of[*paired[i]];
    pairs_[place_of[i]] = Paired{.device = device, .seen = seen[device]};
  }
}

PadState Pads::state_of(Place& place, size_t index) {
  PadState state;
  const char* name = SDL_GetGamepadName(place.pad);
  state.name = name ? name : "";
  const uint16_t vendor = SDL_GetGamepadVendor(place.pad);
  const uint16_t product = SDL_GetGamepadProduct(place.pad);
  // SDL gives 0 for an id it doesn't know, and then the name stays bare. Ids are padded to four
  // hex digits: 0x5c shows as 005c.
  if (vendor != 0 && product != 0) {
    state.name = common::format("{} (Vendor: {:04x} Product: {:04x})", state.name, vendor, product);
  }

  for (size_t a = 0; a < kReadAxes.size(); ++a) {
    const double value = axis_value(SDL_GetGamepadAxis(place.pad, kReadAxes[a]));
    // The comparison is with the last accepted value, so slow drift isn't lost: from 0.500, a
    // reading of 0.505 is ignored but 0.512 is taken.
    if (std::abs(value - place.axes[a]) >= kAxisChangeFilter) place.axes[a] = value;
  }
  for (size_t b = 0; b < kWebButtons.size(); ++b) {
    // Entries 6 and 7 are the triggers, filled from their axes below.
    if (kWebButtons[b] == SDL_GAMEPAD_BUTTON_INVALID) continue;
    state.buttons[b] = SDL_GetGamepadButton(place.pad, kWebButtons[b]) ? 1.0 : 0.0;
  }
  for (size_t t = 0; t < 2; ++t) {
    const double value = std::clamp(place.axes[4 + t], 0.0, 1.0);
    // The state is kept between polls: a trigger at 0.80 becomes pressed and reads 1, still reads
    // 1 at 0.70, and at 0.60 is released and reads 0.60.
    bool& pressed = place.trigger_pressed[t];
    if (!pressed && value >= kPressThreshold) pressed = true;
    if (pressed && value <= kReleaseThreshold) pressed = false;
    state.buttons[6 + t] = pressed ? 1.0 : value;
  }
  state.axes = {place.axes[0], -place.axes[1], place.axes[2], -place.axes[3]};
  state.standard = true;
  // A place added since the last pairing may lie past the end of pairs_; it reports no motors
  // until the next one.
  const auto& pair = index < pairs_.size() ? pairs_[index] : std::nullopt;
  state.shakes = pair && pair->seen.shakes;
  state.triggers = state.shakes && pair->seen.triggers;
  return state;
}

std::vector<std::optional<PadState>> Pads::poll_for(double seconds) {
  const auto start = clock_.now();
  const auto length = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0));
  // Polling before the loop gives a fresh state even for a zero length, which is also what
  // negative, infinite and NaN seconds become.
  auto states = poll();
  while (clock_.now() - start < length) {
    clock_.sleep(kPollInterval);
    states = poll();
    // poll() doesn't stop rumbles itself, so without this call they would run on through a long
    // wait.
    rumble_.stop_expired();
  }
  return states;
}

void Pads::rumble(const shake::RumbleRequest& request) {
  // A request for a free place, or for one without a motorised device, is dropped silently and
  // doesn't use up the one warning.
  if (request.slot >= slots_.size() || !slots_[request.slot]) return;
  if (request.slot >= pairs_.size() || !pairs_[request.slot] || !pairs_[request.slot]->seen.shakes) return;
  auto ran = rumble_.run(pairs_[request.slot]->device, request.strong, request.weak, request.left, request.right,
                         request.duration);
  if (!ran && !warned_) {
    *err_ << common::format("controller {} wouldn't shake: {}\n", request.slot, ran.error());
    warned_ = true;
  }
}

// Answers from the last pairing, so it is false before the first poll().
bool Pads::has_rumble_devices() const {
  return std::ranges::any_of(pairs_, [](const auto& pair) { return pair && pair->seen.shakes; });
}

}  // namespace devices
