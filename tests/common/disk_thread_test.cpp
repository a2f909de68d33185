// The disk thread: work done in the order it was handed over, a wait that gives up when told to,
// and an owner that goes within its grace while a piece of work never comes back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "common/disk_thread.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(DiskThread, WorkIsDoneInTheOrderItWasHandedOver) {
  common::DiskThread disk;
  auto order = std::make_shared<std::vector<int>>();
  for (int i = 0; i < 3; ++i) disk.post([order, i] { order->push_back(i); });
  EXPECT_TRUE(disk.run([order] { order->push_back(3); }, [] { return true; }));
  EXPECT_EQ(*order, (std::vector<int>{0, 1, 2, 3}));
}

// A write stuck in the kernel, stood in for by work that waits for the test: the wait gives up
// when its waiting step says so, and the owner goes within its grace; the work, and what was
// handed over behind it, is still done once it comes back.
TEST(DiskThread, AWaitGivesUpAndTheOwnerGoesWhileWorkNeverComesBack) {
  std::promise<void> stuck;
  auto done = std::make_shared<std::atomic<int>>(0);
  {
    common::DiskThread disk;
    int looks = 0;
    const bool finished = disk.run(
        [done, go_on = stuck.get_future().share()] {
          go_on.wait();
          ++*done;
        },
        [&] { return ++looks < 5; });
    EXPECT_FALSE(finished);
    EXPECT_EQ(looks, 5);
    disk.post([done] { ++*done; });
    const Clock::time_point going = Clock::now();
    disk = common::DiskThread();  // the owner lets the stuck thread go
    const Clock::duration took = Clock::now() - going;
    EXPECT_GE(took, common::kDiskGrace - 100ms);
    EXPECT_LT(took, common::kDiskGrace + 2s);
  }
  EXPECT_EQ(done->load(), 0);
  stuck.set_value();
  const Clock::time_point give_up = Clock::now() + 10s;
  while (done->load() < 2 && Clock::now() < give_up) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(done->load(), 2);
}

}  // namespace
