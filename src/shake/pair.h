// Pairing the gamepad layer's controller places with the system's rumble devices by name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shake {

// A name as pairing compares it: trimmed of white space and in Unicode lower case.
std::string pairing_name(std::string_view name);

// Both names (already made pairing names) are the same, byte for byte.
bool names_equal(std::string_view place, std::string_view device);
// Both names are non-empty and either holds the other.
bool names_overlap(std::string_view place, std::string_view device);

// For each place (none: a free place), the index of the device paired with it, or none. Each
// device goes to at most one place: equal names first, then overlapping ones, and when just one
// named place and one device are left, those two.
std::vector<std::optional<size_t>> pair(const std::vector<std::optional<std::string>>& places,
                                        const std::vector<std::string>& devices);

}  // namespace shake
