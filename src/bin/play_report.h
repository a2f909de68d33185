// The lines the player writes on standard output: the start line, the status line once a second,
// controllers coming and going, and the keylog's key and position lines.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "devices/pad_state.h"

namespace kestrune {

// What the controller lines say of one controller place.
struct ControllerSummary {
  std::optional<std::string> name;  // none: a free place
  bool standard = true;
  bool shakes = false;
  bool triggers = false;
  friend bool operator==(const ControllerSummary&, const ControllerSummary&) = default;
};

ControllerSummary summarise(const std::optional<devices::PadState>& place);

// One line for each place whose summary is new or changed since `last`; nothing when the lists
// are equal. Places past the end of a shorter new list say nothing.
std::vector<std::string> controller_lines(std::span<const ControllerSummary> last,
                                          std::span<const ControllerSummary> now);

// The page's answer for its tier, with double quotes removed from both ends; empty on failure.
std::string tier_text(const Result<std::string>& answer);

std::string status_line(std::string_view title, uint32_t frames, double work, std::string_view tier);

struct StartFacts {
  std::string_view title;
  std::string_view adapter;
  std::string_view backend;
  uint32_t width = 0, height = 0;  // physical pixels
  double scale = 1;
  std::string_view kept;
};
std::string start_line(const StartFacts& facts);

std::string key_line(std::string_view type, std::string_view key, std::string_view code, bool repeat, bool taken);

// What the keylog asks the page for with each status line, and the line made of the answer.
std::string_view position_question();
std::string position_line(std::string_view answer);

// What the status line asks the page for its tier.
std::string_view tier_question();

}  // namespace kestrune
