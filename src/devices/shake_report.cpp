/*
 * Prints the controllers SDL lists and the ones the gamepads see, then runs the motors one after
 * another so that a person can match each printed line to what they feel. The states are read
 * once, after a settling wait, and that one reading decides which motors are tried. The waits are
 * polls of the pads, which were opened with the caller's clock.
 */
#include "devices/shake_report.h"

#include <iostream>
#include <string_view>

#include "common/format.h"
#include "devices/pads.h"
#include "shake/controllers.h"

namespace devices {

namespace {

constexpr double kSettleSeconds = 2.5;
constexpr double kMotorSeconds = 1;  // half a second of rumble, then half a second of quiet
constexpr double kRumbleMs = 500;

struct Motor {
  std::string_view words;
  double strong, weak, left, right;
};

}  // namespace

Result<void> shake_report() { return shake_report(std::cout, std::cerr, shake::real_clock()); }

Result<void> shake_report(std::ostream& out, std::ostream& err, const shake::Clock& clock) {
  auto pads = Pads::open(err, clock);
  if (!pads) return fail("no way to the machine's controllers");
  const auto states = pads->poll_for(kSettleSeconds);

  const auto seen = shake::list();
  out << common::format("as {} has them: {}\n", "SDL", seen.empty() ? "none" : shake::debug_list(seen));
  bool any = false;
  for (const auto& state : states) any = any || state.has_value();
  // Finding nothing is a complete report, so this still returns success.
  if (!any) {
    out << "no controller found\n";
    return {};
  }

  static constexpr Motor kMainMotors[] = {
      {"the heavy motor", 1, 0, 0, 0},
      {"the light motor", 0, 1, 0, 0},
      {"both", 1, 1, 0, 0},
  };
  static constexpr Motor kTriggerMotors[] = {
      {"the left trigger's", 0, 0, 1, 0},
      {"the right trigger's", 0, 0, 0, 1},
  };
  for (size_t place = 0; place < states.size(); ++place) {
    const auto& state = states[place];
    // An empty slot is skipped but still counted, so the number printed is the slot the rumble is
    // sent to.
    if (!state) continue;
    out << common::format("controller {}: {}{}\n", place, state->name, state->standard ? "" : " (not standard)");
    if (!state->shakes) {
      out << "  it can't be shaken from here\n";
      continue;
    }
    if (!state->triggers) out << "  (no motors behind its triggers, as far as this machine says)\n";
    auto try_motor = [&](const Motor& motor) {
      out << common::format("  {}, half a second\n", motor.words);
      // Without the flush the line could sit in the buffer through the wait below and appear after
      // its motor had stopped.
      out.flush();
      pads->rumble(shake::RumbleRequest{.slot = place,
                                     .strong = motor.strong,
                                     .weak = motor.weak,
                                     .duration = kRumbleMs,
                                     .left = motor.left,
                                     .right = motor.right});
      // Waiting here keeps the next motor's request from cutting into this one.
      pads->poll_for(kMotorSeconds);
    };
    for (const auto& motor : kMainMotors) try_motor(motor);
    if (state->triggers) {
      for (const auto& motor : kTriggerMotors) try_motor(motor);
    }
  }
  return {};
}

}  // namespace devices
