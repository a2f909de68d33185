// How a frame renderer draws and presents: the canvas size it fixes, how much larger it draws, its
// samples, how much finer the sun's picture is; its pipelines begun ahead (and the window's format
// for the present's); the draws a submission takes; the pictures a page may keep and their bytes;
// and the present's options: the overlay kept and its layers, the carried canvas copied, and the
// layer over it laid on the processor.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>

namespace player {

// The draws one submission of a frame takes, a frame of more being drawn in several. Each draw
// binds its own uniform block, and a CPU driver (lavapipe) keeps a copy of every binding with a
// dynamic offset, each in a memory map of its own, until the submission is done: tens of
// thousands in one submission ran the process out of maps and crashed it inside the driver.
inline constexpr std::uint32_t kDrawsPerSubmission = 4096;

// The most pictures a page may keep at once, and their texture bytes. A CPU driver (lavapipe)
// gives each picture drawn a memory map for its bind group, and a process may have 65,530 maps
// (vm.max_map_count) for everything: libraries, threads, the frame's bindings in flight, and in
// the studio a second renderer's pictures. A game keeps tens or hundreds of pictures; past these
// a picture is refused rather than the driver crashing the process. Their bytes count in the
// page's memory too (js/renderer_charge.h), whose bound a page usually reaches first.
inline constexpr std::uint32_t kMostPictures = 16384;
inline constexpr std::uint64_t kMostPictureBytes = std::uint64_t{1} << 30;

// Where the present pass keeps the window's picture of the page overlay and draws again only the
// boxes that changed. A GPU draws the overlay's quads in far less time than keeping them would
// add (a pass into the kept picture and one laying it into the window), so only a software
// driver keeps them by default.
enum class OverlayKeeping { on_a_cpu, always, never };

// Where a 2D canvas carried to the window (a picture over the whole frame, nothing else drawn)
// becomes the frame's picture as it is, kept in the window's byte order, and goes into a window
// of its size by a copy. A software driver shades every pixel of the frame's pass and of the
// present's, where a copy moves the bytes in a fraction of the time; a GPU does either in less
// time than anyone notices, so only a software driver copies by default.
enum class CanvasCopies { on_a_cpu, always, never };

// Where each draw binds its uniform block by a bind group of its own, made once for the block's
// place in the buffer, rather than the one group at a dynamic offset. A CPU driver (lavapipe)
// copies a binding with a dynamic offset into a memory of its own at every draw, mapped and
// unmapped again with the submission, on its queue's one thread: a map, an unmap and every
// processor's address cache emptied a draw. The groups are as many as the most draws a frame's
// part had (kDrawsPerSubmission at most), each a memory map for as long as the renderer lives. A
// GPU binds a dynamic offset as cheaply as a group, so only a software driver binds groups of
// their own by default.
enum class DrawGroups { on_a_cpu, always, never };

struct RendererOptions {
  std::uint32_t fixed_width = 0;   // 0: the page's own canvas width
  std::uint32_t fixed_height = 0;  // 0: the page's own canvas height
  std::uint32_t scale = 1;         // 2 draws at twice the size and brings it down
  std::uint32_t samples = 0;       // 0: 4 when the page asks for antialiasing, else 1
  std::uint32_t sun_factor = 1;    // how many times finer the sun's picture is
  // Begin making the world pipelines when the renderer is made, on the GPU layer's threads,
  // so that they are ready when the first frame comes (a player's start); else each is made
  // when first drawn.
  bool pipelines_ahead = false;
  // The window's format, where known when the renderer is made: with pipelines_ahead, the
  // present pass's pipelines are begun with the others.
  wgpu::TextureFormat present_format = wgpu::TextureFormat::Undefined;
  // How many draws one submission takes at most; 0: kDrawsPerSubmission.
  std::uint32_t draws_per_submission = 0;
  // How many pictures the page may keep at once, and their bytes; 0: kMostPictures and
  // kMostPictureBytes.
  std::uint32_t most_pictures = 0;
  std::uint64_t most_picture_bytes = 0;
  OverlayKeeping overlay_keeping = OverlayKeeping::on_a_cpu;
  // Where the overlay is kept: whether its quads over and under a canvas with a new picture every
  // frame are kept as layers apart from the canvas, laid with its picture, rather than the kept
  // picture of the window drawn again over the canvas's whole box.
  bool overlay_layers = true;
  CanvasCopies canvas_copies = CanvasCopies::on_a_cpu;
  // Where the canvas is copied into the window (above), whether the layer over it is blended
  // there on the processor from the frame read back, rather than by a pass that samples it.
  bool layers_on_processor = true;
  DrawGroups draw_groups = DrawGroups::on_a_cpu;
};

// The player's options for its rung (0 the engine's own, 1 "upper"); the studio uses rung 0.
constexpr RendererOptions options_for_rung(std::uint32_t rung) {
  return {.scale = rung + 1, .samples = rung * 4, .sun_factor = rung * 3 + 1};
}

}  // namespace player
