#include <gtest/gtest.h>

#include "bin/frame_pacing.h"

namespace {

using kestrune::Clock;
using kestrune::kFramePeriod;
using kestrune::FramePacing;

// Runs frames that each take `work` on a made-up clock, sleeping until the deadline after each,
// and gives the clock after `count` frames.
Clock::time_point run_frames(FramePacing& pacing, Clock::time_point now, Clock::duration work, int count) {
  for (int i = 0; i < count; ++i) {
    pacing.frame_started(now);
    now += work;
    now = std::max(now, pacing.frame_ended());
  }
  return now;
}

TEST(FramePacing, QuickFramesRunAtOneAPeriod) {
  const Clock::time_point start{};
  FramePacing pacing{start};
  const Clock::time_point end = run_frames(pacing, start, std::chrono::milliseconds(1), 600);
  EXPECT_EQ(end - start, 600 * kFramePeriod);
}

TEST(FramePacing, ASlowFrameIsCaughtUpOnceAndTheDeadlineNeverLagsMoreThanAPeriod) {
  const Clock::time_point start{};
  FramePacing pacing{start};
  Clock::time_point now = run_frames(pacing, start, std::chrono::milliseconds(1), 10);
  // One frame of half a second: the next frame may start at once, but only one.
  pacing.frame_started(now);
  now += std::chrono::milliseconds(500);
  const Clock::time_point next = pacing.frame_ended();
  EXPECT_LE(next, now);
  pacing.frame_started(now);
  EXPECT_GE(pacing.deadline, now - kFramePeriod);
  EXPECT_EQ(pacing.frame_ended(), now);
  // And the frame after that waits its period again.
  pacing.frame_started(now);
  EXPECT_EQ(pacing.frame_ended(), now + kFramePeriod);
}

TEST(FramePacing, FramesSlowerThanAPeriodAreNeverDelayed) {
  const Clock::time_point start{};
  FramePacing pacing{start};
  const Clock::time_point end = run_frames(pacing, start, std::chrono::milliseconds(40), 100);
  EXPECT_EQ(end - start, 100 * std::chrono::milliseconds(40));
}

}  // namespace
