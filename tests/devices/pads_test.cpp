// Controllers and rumble through SDL virtual joysticks.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "devices/pads.h"
#include "devices/virtual_pads.h"
#include "shake/controllers.h"
#include "shake/rumble.h"

namespace {

using namespace virtual_pads;
using namespace std::chrono_literals;

// The clock is declared before the bench built on it, so it is also destroyed after it. Each
// test's Pads is a local variable and is gone before either. err collects what Pads reports.
class PadsTest : public ::testing::Test {
 protected:
  FakeClock clock;
  Bench bench{clock};
  std::ostringstream err;
  // EXPECT is used because ASSERT returns without a value, which doesn't compile in a function
  // that returns one.
  devices::Pads open() {
    auto pads = devices::Pads::open(err, clock.clock());
    EXPECT_TRUE(pads.has_value());
    return std::move(*pads);
  }
};

// A place is an index into what poll returns. A detached controller leaves an empty entry, so
// those after it keep their index; the list grows only when no place is free.
TEST_F(PadsTest, PlacesAreStableAndAFreedPlaceIsReusedFirst) {
  Pad& a = bench.attach({.name = "Pad A"});
  bench.attach({.name = "Pad B"});
  auto pads = open();
  auto states = pads.poll();
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0]->name, "Pad A");
  EXPECT_EQ(states[1]->name, "Pad B");
  bench.detach(a);
  states = pads.poll();
  ASSERT_EQ(states.size(), 2u);
  EXPECT_FALSE(states[0]);
  EXPECT_EQ(states[1]->name, "Pad B");
  bench.attach({.name = "Pad C"});
  states = pads.poll();
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0]->name, "Pad C");
  bench.attach({.name = "Pad D"});
  EXPECT_EQ(pads.poll().size(), 3u);
}

// Buttons and axes are read by their index in the web's standard gamepad layout: 0 is the bottom
// face button, 6 and 7 the triggers, 14 left on the directional pad and 16 the middle button.
TEST_F(PadsTest, ButtonsAxesAndTriggersInTheWebsOrder) {
  Pad& pad = bench.attach({});
  auto pads = open();
  pad.button(SDL_GAMEPAD_BUTTON_SOUTH, true);
  pad.button(SDL_GAMEPAD_BUTTON_DPAD_LEFT, true);
  pad.button(SDL_GAMEPAD_BUTTON_GUIDE, true);
  pad.axis(SDL_GAMEPAD_AXIS_LEFTY, 32767);
  pad.axis(SDL_GAMEPAD_AXIS_RIGHTX, -32768);
  auto state = *pads.poll()[0];
  EXPECT_EQ(state.buttons[0], 1);
  EXPECT_EQ(state.buttons[1], 0);
  EXPECT_EQ(state.buttons[14], 1);
  EXPECT_EQ(state.buttons[16], 1);
  EXPECT_EQ(state.axes[0], 0);
  EXPECT_EQ(state.axes[1], -1);  // the layer's +1 down is the web's -1
  EXPECT_EQ(state.axes[2], -1);
  // Negative zero compares equal to zero, so this checks only that the axis rests.
  EXPECT_EQ(state.axes[3], -0.0);
  EXPECT_TRUE(state.standard);

  // 0.8 presses the trigger; 0.7 still holds it; 0.6 lets it go and reads as itself.
  const std::pair<double, double> trigger_rows[] = {{0.3, 0.3}, {0.8, 1}, {0.7, 1}, {0.66, 1}, {0.6, 0.6}, {0.74, 0.74}};
  // The rows depend on their order, because the pressed state carries over from one poll to the
  // next. 0.7 and 0.66 read as 1 only since 0.8 came before them, and 0.74 reads as itself because
  // 0.6 has let the trigger go.
  for (auto [pressed, reads] : trigger_rows) {
    pad.trigger(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, pressed);
    EXPECT_NEAR(pads.poll()[0]->buttons[7], reads, 1e-4) << pressed;
    EXPECT_EQ(pads.poll()[0]->buttons[6], 0);
  }
}

// Each reading is compared with the last value kept, not the last one seen. 0.305 is 0.005 away
// from 0.3 and is dropped; 0.31 is then 0.01 away from 0.3 and is taken. Measured from 0.305 it
// would be dropped too, and a slow drift would never show.
TEST_F(PadsTest, SmallAxisChangesAreDropped) {
  Pad& pad = bench.attach({});
  auto pads = open();
  pad.axis(SDL_GAMEPAD_AXIS_LEFTX, 9830);  // 0.3
  EXPECT_NEAR(pads.poll()[0]->axes[0], 0.3, 1e-4);
  pad.axis(SDL_GAMEPAD_AXIS_LEFTX, 9994);  // 0.305: jitter
  EXPECT_NEAR(pads.poll()[0]->axes[0], 0.3, 1e-4);
  pad.axis(SDL_GAMEPAD_AXIS_LEFTX, 10158);  // 0.31 from the last value kept
  EXPECT_NEAR(pads.poll()[0]->axes[0], 0.31, 1e-4);
}

// Both numbers are written as four hexadecimal digits with leading zeros, so 0x45e becomes 045e.
TEST_F(PadsTest, NameCarriesVendorAndProduct) {
  bench.attach({.name = "Box Pad", .vendor = 0x45e, .product = 0x2ea});
  auto pads = open();
  EXPECT_EQ(pads.poll()[0]->name, "Box Pad (Vendor: 045e Product: 02ea)");
}

// The two abilities are told apart: the second controller shakes but has no trigger motors. One
// controller that can shake is enough for has_rumble_devices.
TEST_F(PadsTest, ShakesAndTriggersComeFromThePairedDevice) {
  bench.attach({.name = "Full"});
  bench.attach({.name = "No triggers", .trigger_rumble = false});
  bench.attach({.name = "Still", .rumble = false, .trigger_rumble = false});
  auto pads = open();
  const auto states = pads.poll();
  EXPECT_TRUE(states[0]->shakes);
  EXPECT_TRUE(states[0]->triggers);
  EXPECT_TRUE(states[1]->shakes);
  EXPECT_FALSE(states[1]->triggers);
  EXPECT_FALSE(states[2]->shakes);
  EXPECT_FALSE(states[2]->triggers);
  EXPECT_TRUE(pads.has_rumble_devices());
}

// A new controller gets its place at the next poll, but its motors only when pairing is renewed.
// The first poll pairs at time 0; at exactly 500 ms the old pairing still stands, and at 501 ms it
// is renewed.
TEST_F(PadsTest, PairingIsRenewedOnlyAfterHalfASecond) {
  bench.attach({.name = "First"});
  auto pads = open();
  EXPECT_TRUE(pads.poll()[0]->shakes);
  bench.attach({.name = "Second"});
  clock.time += 500ms;
  auto states = pads.poll();
  ASSERT_EQ(states.size(), 2u);
  EXPECT_FALSE(states[1]->shakes);  // not paired until the next pairing
  clock.time += 1ms;
  EXPECT_TRUE(pads.poll()[1]->shakes);
}

TEST_F(PadsTest, RumbleRunsStopsOnTimeAndIsReplaced) {
  Pad& pad = bench.attach({});
  auto pads = open();
  pads.poll();
  // Strengths run from 0 to 1 and the duration is in milliseconds. In a recorded call, first is
  // the strong motor and second the weak one, or left and right when triggers is set.
  pads.rumble({.slot = 0, .strong = 1, .weak = 0, .duration = 300, .left = 0, .right = 0});
  // (SDL passes a motor write on only when it changes something: still trigger motors stay quiet.)
  ASSERT_EQ(pad.calls.size(), 1u);
  EXPECT_FALSE(pad.calls[0].triggers);
  EXPECT_EQ(pad.calls[0].first, 65535);
  EXPECT_EQ(pad.calls[0].second, 0);
  // The stop is due at 300 ms exactly: at 299 ms stop_expired writes nothing.
  clock.time += 299ms;
  pads.rumbles().stop_expired();
  EXPECT_EQ(pad.calls.size(), 1u);
  clock.time += 1ms;
  pads.rumbles().stop_expired();
  ASSERT_EQ(pad.calls.size(), 2u);
  EXPECT_EQ(pad.calls[1].first, 0);
  EXPECT_EQ(pad.calls[1].second, 0);
  EXPECT_FALSE(pads.rumbles().running());

  // A second run 200 ms into the first replaces it: the stop comes 200 ms after the second.
  pad.calls.clear();
  // Strengths are rounded to the nearest step of 65535: 0.5 gives 32767.5 and so 32768, 0.25 gives
  // 16383.75 and so 16384.
  pads.rumble({.slot = 0, .strong = 0.5, .weak = 0.25, .duration = 300, .left = 1, .right = 0});
  clock.time += 200ms;
  pads.rumble({.slot = 0, .strong = 1, .weak = 1, .duration = 200, .left = 0, .right = 0});
  // This is 399 ms after the first run began, past its own stop at 300 ms. That the motors still
  // run shows the old stop was dropped.
  clock.time += 199ms;
  pads.rumbles().stop_expired();
  EXPECT_TRUE(pads.rumbles().running());
  clock.time += 1ms;
  pads.rumbles().stop_expired();
  EXPECT_FALSE(pads.rumbles().running());
  // Five writes: the first run's body and trigger motors, the second run's body and trigger
  // motors, then the body's stop. The triggers are already at 0 by then, so their stop isn't
  // passed on.
  ASSERT_EQ(pad.calls.size(), 5u);
  EXPECT_EQ(pad.calls[0].first, 32768);
  EXPECT_EQ(pad.calls[0].second, 16384);
  EXPECT_TRUE(pad.calls[1].triggers);
  EXPECT_EQ(pad.calls[1].first, 65535);  // left trigger
  EXPECT_EQ(pad.calls[2].first, 65535);
  EXPECT_TRUE(pad.calls[3].triggers);
  EXPECT_EQ(pad.calls[3].first, 0);
  EXPECT_NEAR(pad.calls[4].at - pad.calls[2].at, 0.2, 1e-9);
  EXPECT_EQ(pad.calls[4].first, 0);
}

TEST_F(PadsTest, RumbleLimits) {
  Pad& pad = bench.attach({});
  auto pads = open();
  pads.poll();
  // Values out of range are brought to the nearest limit: 1.5 to 1, -2 to 0, and 9000 ms to 5000
  // ms. NaN counts as 0.
  pads.rumble({.slot = 0, .strong = 1.5, .weak = -2, .duration = 9000, .left = NAN, .right = 0.5});
  ASSERT_EQ(pad.calls.size(), 2u);
  EXPECT_EQ(pad.calls[0].first, 65535);
  EXPECT_EQ(pad.calls[0].second, 0);
  EXPECT_EQ(pad.calls[1].first, 0);
  EXPECT_EQ(pad.calls[1].second, 32768);
  clock.time += 4999ms;
  pads.rumbles().stop_expired();
  EXPECT_TRUE(pads.rumbles().running());
  clock.time += 1ms;
  pads.rumbles().stop_expired();
  EXPECT_FALSE(pads.rumbles().running());

  // All strengths 0 for a second stops at once and keeps no stop.
  pads.rumble({.slot = 0, .strong = 1, .weak = 1, .duration = 1000, .left = 0, .right = 0});
  pads.rumble({.slot = 0, .strong = 0, .weak = 0, .duration = 1000, .left = 0, .right = 0});
  EXPECT_FALSE(pads.rumbles().running());
  EXPECT_EQ(pad.calls.back().first, 0);
}

// Both a controller without motors and a place past the end of the list are ignored without a
// message, unlike a motor that fails.
TEST_F(PadsTest, RequestsForFreeOrUnpairedPlacesDoNothing) {
  Pad& pad = bench.attach({.name = "Still", .rumble = false, .trigger_rumble = false});
  auto pads = open();
  pads.poll();
  pads.rumble({.slot = 0, .strong = 1, .duration = 100});
  pads.rumble({.slot = 5, .strong = 1, .duration = 100});
  EXPECT_TRUE(pad.calls.empty());
  EXPECT_TRUE(err.str().empty());
}

// The message names the place and gives the driver's reason. The second request fails as well but
// adds no line.
TEST_F(PadsTest, FirstRumbleFailureIsReportedOnce) {
  Pad& pad = bench.attach({});
  pad.fail_rumble = true;
  auto pads = open();
  pads.poll();
  pads.rumble({.slot = 0, .strong = 1, .duration = 100});
  pads.rumble({.slot = 0, .strong = 0.5, .duration = 100});
  EXPECT_EQ(err.str(), "controller 0 wouldn't shake: the motor is stuck\n");
}

// Uses shake::Rumble directly, where a bad request comes back as an error. Its index counts
// everything SDL lists, so index 0 reaches the flight stick, which Pads would not treat as a
// gamepad.
TEST_F(PadsTest, RumbleErrors) {
  bench.attach({.name = "Stick", .type = SDL_JOYSTICK_TYPE_FLIGHT_STICK});
  shake::Rumble rumble(clock.clock());
  auto past = rumble.run(7, 1, 1, 0, 0, 100);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), "no such controller");
  auto stick = rumble.run(0, 1, 1, 0, 0, 100);
  ASSERT_FALSE(stick);
  EXPECT_EQ(stick.error(), "it isn't a gamepad: no motors to run");
  const auto seen = shake::list();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, "");
  EXPECT_FALSE(seen[0].shakes);
}

TEST_F(PadsTest, RumbleGoneStopsWhatRuns) {
  Pad& pad = bench.attach({});
  {
    // The inner scope destroys rumble long before its 3000 ms are over and without moving the
    // clock, so the final zero can only come from its destructor.
    shake::Rumble rumble(clock.clock());
    ASSERT_TRUE(rumble.run(0, 1, 0, 0, 0, 3000));
  }
  ASSERT_FALSE(pad.calls.empty());
  EXPECT_EQ(pad.calls.back().first, 0);
}

TEST_F(PadsTest, ControllersOfOneModelKeepTheirOwnMotors) {
  Pad& first = bench.attach({.name = "Pad"});
  Pad& second = bench.attach({.name = "Pad"});
  auto pads = open();
  pads.poll();
  bench.detach(first);
  Pad& third = bench.attach({.name = "Pad"});  // takes place 0, though listed after the second
  // Past the half second, so the next poll pairs again. Matching by name or by list order would
  // give place 0 the second controller's motors.
  clock.time += 501ms;
  ASSERT_EQ(pads.poll().size(), 2u);
  pads.rumble({.slot = 0, .strong = 1, .duration = 100});
  EXPECT_EQ(third.calls.size(), 1u);
  EXPECT_TRUE(second.calls.empty());
}

TEST_F(PadsTest, AFailedRumbleKeepsThePendingStop) {
  Pad& pad = bench.attach({});
  auto pads = open();
  pads.poll();
  pads.rumble({.slot = 0, .strong = 1, .duration = 300});
  pad.fail_rumble = true;
  // The motor still runs at its old strength after this failure. Had the failed request cleared
  // the stop due at 300 ms, nothing would end the first run.
  pads.rumble({.slot = 0, .strong = 0.5, .duration = 300});
  EXPECT_TRUE(pads.rumbles().running());
  pad.fail_rumble = false;
  clock.time += 300ms;
  pads.rumbles().stop_expired();
  EXPECT_FALSE(pads.rumbles().running());
  EXPECT_EQ(pad.calls.back().first, 0);
}

// Quotes and backslashes inside a name are escaped, so the list stays readable whatever a
// controller calls itself.
TEST(Seen, DebugForm) {
  const std::vector<shake::Seen> seen{{"Pad \"1\"", "Gamepad", true, false}, {"a\\b", "", false, false}};
  EXPECT_EQ(shake::debug_list(seen),
            "[Seen { name: \"Pad \\\"1\\\"\", kind: \"Gamepad\", shakes: true, triggers: false }, "
            "Seen { name: \"a\\\\b\", kind: \"\", shakes: false, triggers: false }]");
}

}  // namespace
