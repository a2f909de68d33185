/*
 * Builds the text the player prints and holds the scripts it asks the page. Nothing here prints or
 * keeps state: PlayWindow stores the last summaries and hands them back. A frame's pad states pass
 * through summarise, then controller_lines compares them with the previous ones.
 */
#include "bin/play_report.h"

#include <algorithm>

#include "common/format.h"

namespace kestrune {

ControllerSummary summarise(const std::optional<devices::PadState>& place) {
  // A free place becomes the default summary, so two free places compare equal and say nothing.
  if (!place) return {};
  return {place->name, place->standard, place->shakes, place->triggers};
}

std::vector<std::string> controller_lines(std::span<const ControllerSummary> last,
                                          std::span<const ControllerSummary> now) {
  std::vector<std::string> lines;
  if (std::ranges::equal(last, now)) return lines;
  for (size_t i = 0; i < now.size(); ++i) {
    const ControllerSummary& place = now[i];
    if (i < last.size() && last[i] == place) continue;
    if (!place.name) {
      lines.push_back(common::format("controller {} went away", i));
      continue;
    }
    const char* layout = place.standard ? "" : " (its layout isn't known: not standard)";
    // Trigger shaking counts only alongside `shakes`; triggers alone read as no shake.
    const char* shake = place.shakes && place.triggers ? " (it shakes, its triggers too)"
                        : place.shakes                 ? " (it shakes)"
                                                       : " (no shake from it, or not yet)";
    lines.push_back(common::format("controller {}: {}{}{}", i, *place.name, layout, shake));
  }
  return lines;
}

std::string tier_text(const Result<std::string>& answer) {
  if (!answer) return "";
  // A lone quote is used up by the first loop, so the second must check for empty again.
  std::string_view text = *answer;
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  // Copied out because the view points into `answer`, which report_status passes as a temporary.
  return std::string(text);
}

std::string status_line(std::string_view title, uint32_t frames, double work, std::string_view tier) {
  // `frames` isn't divided by the time passed: 60 frames over 1.02 s still print as 60 fps.
  return common::format("{} · Kestrune · {} fps · the page's work {:.1f} ms · {}", title, frames, work, tier);
}

std::string start_line(const StartFacts& facts) {
  return common::format("{} in Kestrune: {} ({}), the window {}×{} at {}×, kept in {}", facts.title, facts.adapter,
                     facts.backend, facts.width, facts.height, facts.scale, facts.kept);
}

std::string key_line(std::string_view type, std::string_view key, std::string_view code, bool repeat, bool taken) {
  return common::format("  key: {} {} {}{}{}", type, key, code, repeat ? " (repeat)" : "",
                     taken ? ", taken by the page" : "");
}

std::string_view position_question() {
  // The unary plus turns toFixed's string back into a number, so "1.50" becomes 1.5.
  return "window.KV && KV.H ? [+KV.H.x.toFixed(2), +KV.H.z.toFixed(2), KV.H.act || '', KV.menu.at || ''] : "
         "(window.KV ? KV.menu.at : null)";
}

std::string position_line(std::string_view answer) { return common::format("  the delver: {}", answer); }

std::string_view tier_question() { return "window.TumbleStats ? TumbleStats.tier : null"; }

}  // namespace kestrune
