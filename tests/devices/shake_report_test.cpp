// The controller report, run with virtual gamepads on a clock that only moves when slept.
#include <gtest/gtest.h>

#include <sstream>

#include "devices/shake_report.h"
#include "devices/virtual_pads.h"

namespace {

using namespace virtual_pads;

// The report waits 2.5 s for controllers to appear before it says there are none. The clock moves
// only when slept, so its reading is the time the report spent waiting.
TEST(ShakeReport, NoControllers) {
  FakeClock clock;
  Bench bench(clock);
  std::ostringstream out, err;
  ASSERT_TRUE(devices::shake_report(out, err, clock.clock()));
  EXPECT_EQ(out.str(), "as SDL has them: none\nno controller found\n");
  EXPECT_TRUE(err.str().empty());
  EXPECT_NEAR(clock.seconds(), 2.5, 0.05);
}

// The four devices cover each case: all motors, none, none behind the triggers, and a stick that
// isn't a gamepad. The stick is in SDL's list but gets no section of its own.
TEST(ShakeReport, EveryMotorOfEveryController) {
  FakeClock clock;
  Bench bench(clock);
  Pad& full = bench.attach({.name = "Full Pad", .vendor = 0x45e, .product = 0x2ea});
  bench.attach({.name = "Still Pad", .rumble = false, .trigger_rumble = false});
  Pad& plain = bench.attach({.name = "Plain Pad", .trigger_rumble = false});
  bench.attach({.name = "Stick", .type = SDL_JOYSTICK_TYPE_FLIGHT_STICK});
  std::ostringstream out, err;
  ASSERT_TRUE(devices::shake_report(out, err, clock.clock()));
  EXPECT_EQ(out.str(),
            "as SDL has them: [Seen { name: \"Full Pad\", kind: \"Gamepad\", shakes: true, triggers: true }, "
            "Seen { name: \"Still Pad\", kind: \"Gamepad\", shakes: false, triggers: false }, "
            "Seen { name: \"Plain Pad\", kind: \"Gamepad\", shakes: true, triggers: false }, "
            "Seen { name: \"Stick\", kind: \"\", shakes: false, triggers: false }]\n"
            "controller 0: Full Pad (Vendor: 045e Product: 02ea)\n"
            "  the heavy motor, half a second\n"
            "  the light motor, half a second\n"
            "  both, half a second\n"
            "  the left trigger's, half a second\n"
            "  the right trigger's, half a second\n"
            "controller 1: Still Pad\n"
            "  it can't be shaken from here\n"
            "controller 2: Plain Pad\n"
            "  (no motors behind its triggers, as far as this machine says)\n"
            "  the heavy motor, half a second\n"
            "  the light motor, half a second\n"
            "  both, half a second\n");
  EXPECT_TRUE(err.str().empty());
  // 2.5 s to settle, then a second a motor: five for the first pad, three for the third.
  EXPECT_NEAR(clock.seconds(), 2.5 + 8, 0.06);

  // Each motor runs half a second (stopped by the next 50 ms poll at or after it), one a second.
  struct Expected {
    bool triggers;
    uint16_t first, second;
    double at;
  };
  // Starts and stops alternate. The heavy motor starts at 2.5 s when settling ends and stops at
  // 3.0; the light one starts at 3.5, a second after the heavy one.
  const Expected motors[] = {{false, 65535, 0, 2.5},    {false, 0, 0, 3.0},     {false, 0, 65535, 3.5},
                             {false, 0, 0, 4.0},        {false, 65535, 65535, 4.5}, {false, 0, 0, 5.0},
                             {true, 65535, 0, 5.5},     {true, 0, 0, 6.0},      {true, 0, 65535, 6.5},
                             {true, 0, 0, 7.0}};
  // The loop below indexes calls by row, so a different count has to end the test here.
  ASSERT_EQ(full.calls.size(), std::size(motors));
  for (size_t i = 0; i < std::size(motors); ++i) {
    EXPECT_EQ(full.calls[i].triggers, motors[i].triggers) << i;
    EXPECT_EQ(full.calls[i].first, motors[i].first) << i;
    EXPECT_EQ(full.calls[i].second, motors[i].second) << i;
    // The margin is a little over one 50 ms poll, as a stop can come that much late.
    EXPECT_NEAR(full.calls[i].at, motors[i].at, 0.06) << i;
  }
  // Three motor steps, each with a start and a stop. The first pad's five seconds end at 7.5 s, so
  // this pad starts at 7.5, 8.5 and 9.5 and stops for the last time at 10.0.
  EXPECT_EQ(plain.calls.size(), 6u);
  EXPECT_NEAR(plain.calls.back().at, 10.0, 0.06);
}

// The failing pad is second, so the message has to carry its own number, 1. The report tries
// several motors on it but prints one line, still lists the pad, and returns success.
TEST(ShakeReport, AFailureIsToldOnce) {
  FakeClock clock;
  Bench bench(clock);
  bench.attach({.name = "Good Pad"});
  Pad& bad = bench.attach({.name = "Bad Pad"});
  bad.fail_rumble = true;
  std::ostringstream out, err;
  ASSERT_TRUE(devices::shake_report(out, err, clock.clock()));
  EXPECT_EQ(err.str(), "controller 1 wouldn't shake: the motor is stuck\n");
  EXPECT_NE(out.str().find("controller 1: Bad Pad\n"), std::string::npos);
}

}  // namespace
