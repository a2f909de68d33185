// The labels the renderer's GPU objects carry, each text made once here.
#pragma once

namespace player::label {

inline constexpr const char* frame = "frame";
inline constexpr const char* draw = "draw";
inline constexpr const char* picture = "picture";
inline constexpr const char* sun_picture = "the sun's picture";
inline constexpr const char* sun_depth = "the sun's picture, depth";
inline constexpr const char* pass = "pass";
inline constexpr const char* source = "source";
inline constexpr const char* view = "view";
inline constexpr const char* bloom = "bloom";
inline constexpr const char* present = "present";
inline constexpr const char* shown = "shown";
inline constexpr const char* over = "over";
inline constexpr const char* linear = "linear";
inline constexpr const char* nearest = "nearest";
inline constexpr const char* frames = "frames";
inline constexpr const char* draws = "draws";
inline constexpr const char* passes = "passes";
inline constexpr const char* resend = "vertices sent again";
inline constexpr const char* ui = "what's written on the screen";
inline constexpr const char* overlay = "what the page shows over the canvas";
inline constexpr const char* one_pixel = "one pixel";
inline constexpr const char* multisampled = "multisampled";
inline constexpr const char* depth = "depth";
inline constexpr const char* copy = "copy";
inline constexpr const char* brought_down = "brought down";
inline constexpr const char* glow = "glow";
inline constexpr const char* world = "the world";
inline constexpr const char* bloom_and_grade = "bloom and grade";

}  // namespace player::label
