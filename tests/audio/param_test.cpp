/*
 * Checks how a single parameter's value moves over time, with the clock supplied by the test.
 * Events are queued through schedule, whose last argument is the current time, and then value_at
 * is asked for values at rising times. Its second argument is the length of the step an approach
 * to a target advances by, so tests of plain sets and ramps mostly pass 0. Asking for a value also
 * changes the parameter: events that have been reached leave the queue, so the calls within a test
 * depend on their order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio/param.h"

namespace {

using audio::Param;
using audio::EventKind;
using audio::ParamEvent;

ParamEvent at(EventKind kind, double value, double time, double constant = 0) {
  return ParamEvent{.kind = kind, .time_constant = constant, .value = value, .time = time};
}

TEST(Param, IdleParameterAnswersItsValue) {
  Param p(0.7);
  EXPECT_DOUBLE_EQ(p.value_at(5, 1), 0.7);
  EXPECT_FALSE(p.moving());
}

TEST(Param, SetThenLinearRamp) {
  Param p(1);
  p.schedule(at(EventKind::set_at, 0, 0), 0);
  p.schedule(at(EventKind::linear, 0.5, 0.008), 0);
  EXPECT_DOUBLE_EQ(p.value_at(0, 0), 0);
  EXPECT_DOUBLE_EQ(p.value_at(0.004, 0), 0.25);
  EXPECT_DOUBLE_EQ(p.value_at(0.008, 0), 0.5);
  EXPECT_DOUBLE_EQ(p.value_at(0.1, 0), 0.5);
  EXPECT_FALSE(p.moving());
}

TEST(Param, ExponentialRamp) {
  Param p(1);
  p.schedule(at(EventKind::set_at, 0.5, 0), 0);
  p.schedule(at(EventKind::exponential, 0.0008, 0.22), 0);
  // Halfway in time is the geometric mean: 0.5 * (0.0008 / 0.5)^0.5 = 0.5 * 0.04 = 0.02.
  EXPECT_NEAR(p.value_at(0.11, 0), 0.02, 1e-15);
  EXPECT_DOUBLE_EQ(p.value_at(0.22, 0), 0.0008);
}

// A ratio from zero, or between values of opposite sign, has no exponential curve, so the start
// value holds until the end time.
TEST(Param, ExponentialThroughZeroHoldsThenJumps) {
  for (double start : {0.0, -0.5}) {
    Param p(start);
    p.schedule(at(EventKind::exponential, 0.3, 1), 0);
    EXPECT_DOUBLE_EQ(p.value_at(0.5, 0), start);
    EXPECT_DOUBLE_EQ(p.value_at(0.999, 0), start);
    EXPECT_DOUBLE_EQ(p.value_at(1, 0), 0.3);
  }
}

TEST(Param, TargetApproachesFromItsTime) {
  Param p(1);
  p.schedule(at(EventKind::target, 0, 1, 0.05), 0);
  const double frame = 1.0 / 48000;
  EXPECT_DOUBLE_EQ(p.value_at(0.5, frame), 1);
  EXPECT_DOUBLE_EQ(p.value_at(1 - frame, frame), 1);
  double expected = 1;
  // The frame at the event's own time already takes one step, so k = 0 expects e^(-1/2400), not 1.
  for (int k = 0; k < 480; ++k) {
    expected *= std::exp(-1.0 / 2400);
    EXPECT_NEAR(p.value_at(1 + k * frame, frame), expected, 1e-12) << k;
  }
  // About 0.01 s at a time constant of 0.05 s.
  EXPECT_NEAR(p.value, std::exp(-480.0 / 2400), 1e-9);
}

TEST(Param, TargetTimeConstantHasAFloor) {
  for (double constant : {0.0, -1.0, std::nan("")}) {
    Param p(1);
    p.schedule(at(EventKind::target, 0.25, 0, constant), 0);
    EXPECT_NEAR(p.value_at(0, 1.0 / 48000), 0.25, 1e-9) << constant;  // e^-20.8 of the way left
    EXPECT_DOUBLE_EQ(p.time_constant, 1e-6);
  }
}

TEST(Param, EqualTimesKeepTheirOrder) {
  Param p(1);
  p.schedule(at(EventKind::set_at, 0.2, 0.5), 0);
  p.schedule(at(EventKind::linear, 0.9, 0.5), 0);
  p.schedule(at(EventKind::set_at, 0.1, 0.25), 0);  // goes in front
  ASSERT_EQ(p.events.size(), 3u);
  EXPECT_DOUBLE_EQ(p.events[0].time, 0.25);
  EXPECT_EQ(p.events[1].kind, EventKind::set_at);
  EXPECT_EQ(p.events[2].kind, EventKind::linear);
  EXPECT_DOUBLE_EQ(p.value_at(0.3, 0), 0.1);
  EXPECT_DOUBLE_EQ(p.value_at(0.5, 0), 0.9);  // the SET_AT, then the LINEAR arrives at once
}

TEST(Param, LinearFromTheValueAtNow) {
  Param p(1);
  p.schedule(at(EventKind::linear, 0, 2), 1);  // idle: anchored at now = 1 with value 1
  // Half of the way from time 1 to 2. Anchored at time 0 instead, the ramp would give 0.25 here.
  EXPECT_DOUBLE_EQ(p.value_at(1.5, 0), 0.5);
  Param past(1);
  past.schedule(at(EventKind::linear, 3, 0.5), 1);
  EXPECT_DOUBLE_EQ(past.value_at(1, 0), 3);
}

TEST(Param, LinearNotAfterItsStartGivesItsValueAtOnce) {
  Param p(2);
  p.set_value(2, 1);
  p.schedule(at(EventKind::linear, 5, 0.8), 1);
  EXPECT_DOUBLE_EQ(p.value_at(0.5, 0), 5);
  // At 0.5 the value is already 5, but the event stays queued until its own time, 0.8, is reached.
  EXPECT_EQ(p.events.size(), 1u);
  EXPECT_DOUBLE_EQ(p.value_at(0.8, 0), 5);
  EXPECT_TRUE(p.events.empty());
}

TEST(Param, RampHoldsTheApproachAndEndsIt) {
  Param p(1);
  p.schedule(at(EventKind::target, 0, 0, 0.1), 0);
  p.schedule(at(EventKind::linear, 0.2, 1), 0);
  // Halfway from 1 to 0.2. An approach step of 0.5 s at a constant of 0.1 s would have left about
  // e^-5.
  EXPECT_DOUBLE_EQ(p.value_at(0.5, 0.5), 0.6);  // no approach step while the ramp runs
  EXPECT_TRUE(p.approaching);
  EXPECT_DOUBLE_EQ(p.value_at(1, 0.5), 0.2);
  EXPECT_FALSE(p.approaching);
  EXPECT_DOUBLE_EQ(p.value_at(2, 1), 0.2);
}

TEST(Param, SetValueEndsTheApproachAndKeepsTheQueue) {
  Param p(1);
  p.schedule(at(EventKind::target, 0, 0, 0.1), 0);
  p.schedule(at(EventKind::set_at, 0.7, 5), 0);
  p.value_at(0.1, 0.1);
  p.set_value(0.4, 0.2);
  EXPECT_FALSE(p.approaching);
  // Had the approach survived, this 0.8 s step would have taken 0.4 almost to 0.
  EXPECT_DOUBLE_EQ(p.value_at(1, 0.8), 0.4);
  EXPECT_DOUBLE_EQ(p.value_at(5, 4), 0.7);
}

TEST(Param, NaNTimeCountsAsNow) {
  Param p(1);
  p.schedule(at(EventKind::set_at, 0.3, std::nan("")), 2);
  EXPECT_DOUBLE_EQ(p.value_at(2, 0), 0.3);
}

}  // namespace
