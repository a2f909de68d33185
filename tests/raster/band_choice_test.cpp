// When a page's drawing goes to two threads: by windows of frames, a light page alone, a heavy one
// in bands, with trials alone now and then that a few frames over the give-up time cut short.
#include "raster/band_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using raster::BandChoice;

// Feeds `windows` windows of frames of `ms` each; gives the choice after each window as a string
// of 'b' (bands) and '1' (one thread).
std::string windows_of(BandChoice& choice, double ms, int windows) {
  std::string after;
  for (int w = 0; w < windows; ++w) {
    for (std::size_t i = 0; i < BandChoice::kWindow; ++i) choice.after_frame(ms);
    after += choice.banded() ? 'b' : '1';
  }
  return after;
}

TEST(BandChoice, ALightPageDrawsAloneAfterItsFirstWindowAndAHeavyOneKeepsBandsWithTrials) {
  struct Case {
    const char* name;
    double ms;
    int windows;
    std::string after;  // the choice after each window
  };
  // A page starts in bands; its first window ends in a trial alone, whose window decides.
  const Case kCases[] = {
      {"light", 4, 4, "1111"},
      {"just within", BandChoice::kBandAbove, 3, "111"},
      // heavy: trials after 1 window, then 10, then 20
      {"heavy", 12, 34, "1b" + std::string(9, 'b') + "1b" + std::string(19, 'b') + "1b"},
  };
  for (const Case& c : kCases) {
    BandChoice choice;
    EXPECT_TRUE(choice.banded()) << c.name;
    EXPECT_EQ(windows_of(choice, c.ms, c.windows), c.after) << c.name;
  }
}

TEST(BandChoice, APageThatGrowsHeavyGoesToBandsAndOneThatLightensLeavesThemAtItsTrial) {
  BandChoice choice;
  EXPECT_EQ(windows_of(choice, 3, 2), "11");
  // the window's median decides: a few slow frames don't
  for (std::size_t i = 0; i < BandChoice::kWindow; ++i) choice.after_frame(i < 5 ? 30 : 3);
  EXPECT_FALSE(choice.banded());
  // one heavy window between light ones doesn't either; two in a row do
  EXPECT_EQ(windows_of(choice, 11, 1), "1");
  EXPECT_EQ(windows_of(choice, 3, 1), "1");
  EXPECT_EQ(windows_of(choice, 11, 2), "1b");
  // lighter now: it leaves bands at its next trial, kTrialEvery windows on
  EXPECT_EQ(windows_of(choice, 3, BandChoice::kTrialEvery), std::string(BandChoice::kTrialEvery - 1, 'b') + "1");
  EXPECT_EQ(windows_of(choice, 3, 1), "1");
}

TEST(BandChoice, TrialFramesOverTheGiveUpTimeEndTheTrialAtOnce) {
  BandChoice choice;
  EXPECT_EQ(windows_of(choice, 12, 1), "1");  // the first trial
  for (int i = 1; i < BandChoice::kGiveUpFrames; ++i) {
    choice.after_frame(BandChoice::kTrialGiveUp + 1);
    choice.after_frame(4);
  }
  EXPECT_FALSE(choice.banded()) << "a slow frame or two don't end it";
  choice.after_frame(BandChoice::kTrialGiveUp + 1);
  EXPECT_TRUE(choice.banded()) << "back to bands within the trial's window";
  // and the next trial waits kTrialEvery windows, the frames before the give-up left out
  EXPECT_EQ(windows_of(choice, 12, BandChoice::kTrialEvery + 1), std::string(BandChoice::kTrialEvery - 1, 'b') + "1b");
}

}  // namespace
