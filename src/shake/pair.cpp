/*
 * Matches two lists of names in steps of falling strictness. pair brings both sides to their
 * pairing_name form, then runs one greedy loop with names_equal and again with names_overlap. Both
 * runs fill the same result and the same taken flags, so the second sees only what the first left.
 */
#include "shake/pair.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace shake {

std::string pairing_name(std::string_view name) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  int32_t start = 0;
  int32_t end = text.length();
  while (start < end && u_isUWhiteSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
  while (end > start) {
    // end is one past the last kept character, so the step back comes before the test; it moves by
    // whole code points, not into a surrogate pair.
    const int32_t before = text.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(text.char32At(before))) break;
    end = before;
  }
  icu::UnicodeString trimmed(text, start, end - start);
  // The root locale gives the same result on every machine; a Turkish one would lower "I" to a
  // dotless i.
  trimmed.toLower(icu::Locale::getRoot());
  std::string out;
  trimmed.toUTF8String(out);
  return out;
}

// Two empty names are equal, so a nameless place can pair with a nameless device.
bool names_equal(std::string_view place, std::string_view device) { return place == device; }

bool names_overlap(std::string_view place, std::string_view device) {
  // An empty text is found in every other, so without this a nameless device would overlap with
  // any place.
  if (place.empty() || device.empty()) return false;
  return place.find(device) != std::string_view::npos || device.find(place) != std::string_view::npos;
}

std::vector<std::optional<size_t>> pair(const std::vector<std::optional<std::string>>& places,
                                        const std::vector<std::string>& devices) {
  std::vector<std::optional<std::string>> place_names;
  for (const auto& place : places) {
    place_names.push_back(place ? std::optional(pairing_name(*place)) : std::nullopt);
  }
  std::vector<std::string> device_names;
  for (const auto& device : devices) device_names.push_back(pairing_name(device));

  std::vector<std::optional<size_t>> paired(places.size());
  std::vector<bool> taken(devices.size(), false);
  auto pass = [&](bool (*test)(std::string_view, std::string_view)) {
    for (size_t p = 0; p < place_names.size(); ++p) {
      if (!place_names[p] || paired[p]) continue;
      for (size_t d = 0; d < device_names.size(); ++d) {
        if (taken[d] || !test(*place_names[p], device_names[d])) continue;
        paired[p] = d;
        taken[d] = true;
        break;
      }
    }
  };
  // Equal names must go first. With places "pad", "pad pro" and devices "pad pro", "pad", this
  // pass gives 1 and 0; the overlap pass alone would give "pad" device 0.
  pass(names_equal);
  pass(names_overlap);

  std::vector<size_t> lonely_places;
  for (size_t p = 0; p < place_names.size(); ++p) {
    if (place_names[p] && !paired[p]) lonely_places.push_back(p);
  }
  std::vector<size_t> free_devices;
  for (size_t d = 0; d < taken.size(); ++d) {
    if (!taken[d]) free_devices.push_back(d);
  }
  // With more than one left on either side nothing tells which belong together, so they stay
  // unpaired.
  if (lonely_places.size() == 1 && free_devices.size() == 1) paired[lonely_places[0]] = free_devices[0];
  return paired;
}

}  // namespace shake
