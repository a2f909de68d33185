// The labels the renderer's GPU objects carry, each text made once here.
#pragma once

namespace player::label {

// Compile-time names for string literals, which the overlay code passes when it makes textures and
// bind groups and begins passes. The literals last as long as the program, so the pointers never
// dangle, and `inline` lets many source files include the header and share one definition.
inline constexpr const char* kFrame = "frame";
inline constexpr const char* kDraw = "draw";
inline constexpr const char* kPicture = "picture";
inline constexpr const char* kSunPicture = "the sun's picture";
inline constexpr const char* kSunDepth = "the sun's picture, depth";
inline constexpr const char* kPass = "pass";
inline constexpr const char* kSource = "source";
inline constexpr const char* kView = "view";
inline constexpr const char* kBloom = "bloom";
inline constexpr const char* kPresent = "present";
// Marks the pass that draws into the window itself, whether the page is drawn straight, from the
// kept picture or from the layers.
inline constexpr const char* kShown = "shown";
inline constexpr const char* kOver = "over";
inline constexpr const char* kLinear = "linear";
inline constexpr const char* kNearest = "nearest";
inline constexpr const char* kFrames = "frames";
inline constexpr const char* kDraws = "draws";
inline constexpr const char* kPasses = "passes";
inline constexpr const char* kResend = "vertices sent again";
inline constexpr const char* kUi = "what's written on the screen";
inline constexpr const char* kOverlay = "what the page shows over the canvas";
inline constexpr const char* kOnePixel = "one pixel";
// Shared by the kept texture, its bind group and the passes that redraw it, so the text alone
// doesn't tell them apart.
inline constexpr const char* kOverlayKept = "the page as the window shows it";
// Shared by the layers under and over the canvas, the clear texture copied from to empty changed
// boxes, and their passes.
inline constexpr const char* kOverlayLayer = "the overlay's quads kept apart from the canvas";
inline constexpr const char* kPageColour = "the page's own colour";
inline constexpr const char* kScaledCanvas = "the canvas scaled to its box";
inline constexpr const char* kMultisampled = "multisampled";
inline constexpr const char* kDepth = "depth";
inline constexpr const char* kCopy = "copy";
inline constexpr const char* kBroughtDown = "brought down";
inline constexpr const char* kGlow = "glow";
inline constexpr const char* kWorld = "the world";
inline constexpr const char* kBloomAndGrade = "bloom and grade";

}  // namespace player::label
