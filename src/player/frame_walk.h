// What one call of draw_frame collects while it walks the records, for the passes it records.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "player/frame_renderer.h"

namespace player {

struct WorldDraw {
  wgpu::Buffer buffer;  // none: "vertices sent again"
  std::uint32_t first = 0, count = 0;
  std::uint64_t indices_at = 0;
  std::uint32_t frame_offset = 0, draw_offset = 0;
  bool through = false;
  ProgramKind kind = ProgramKind::still;
  std::optional<std::string> picture;
};

struct CasterDraw {
  wgpu::Buffer buffer;
  std::uint32_t first = 0, count = 0;
  std::uint64_t indices_at = 0;
  std::uint32_t frame_offset = 0, draw_offset = 0;
};

struct UiDraw {
  std::string sheet;
  std::uint32_t first = 0, count = 0;
  std::uint32_t draw_offset = 0;
  std::uint32_t frame_offset = 0;  // the frame's first block
  std::array<float, 4> view{};     // x and y scales, then offsets, into clip space
};

// What one call of draw_frame collects while it walks the records.
struct Walk {
  bool begun = false;
  stream::Begin view;
  stream::Air air;
  ShadowState shadows;
  bool shadows_seen = false;
  bool through = false;
  bool frame_current = false;
  std::uint32_t frame_offset = 0;
  Bytes frame_blocks, draw_blocks, pass_blocks, resend_bytes, ui_bytes;
  ResendMap resend;
  std::vector<WorldDraw> world;
  std::vector<CasterDraw> casters;
  std::vector<UiDraw> ui;
  std::vector<PostStep> post;
};

}  // namespace player
