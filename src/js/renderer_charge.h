// What the renderer keeps for a page, counted in the page's memory (js/page_memory.h). The
// renderer holds a page's meshes and pictures on the window's thread, for as long as the page
// keeps them; the page hands each over, and lets each go, by a command of its draw stream. So the
// page's thread charges the page's memory as each take hands over a mesh or picture, and gives it
// back as a take lets one go (a free or an unpicture, or the same number sent again in its place):
// the page's memory alone is touched, on its own thread, and what a page holds in the renderer is
// known from what it sent, whatever the window's thread has drawn yet. The host's own pictures
// (stream::kHostPictures: the overlay's letters, a carried canvas, the grid renderer's screen) are
// the program's, not the page's, and count nowhere. A page's end lets everything go with it.
//
// Used on the page's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "js/page_memory.h"

namespace js {

// What a mesh or picture costs the process for each byte the page hands over: the renderer's or
// the driver's copy (a still mesh's buffer, a picture's texture: on a CPU driver such as lavapipe,
// GPU memory is the process's), held by the GPU layer in blocks it rounds up to a power of two, so
// as much again at worst; a dynamic mesh's copy kept by the renderer and the vertices sent again
// each frame out of it alike.
inline constexpr std::size_t kRendererCopies = 2;
// A still mesh's buffer holds, after its vertices, a 32-bit index a vertex where its vertices
// share corners (player::shared_vertex_indices).
inline constexpr std::size_t kMeshIndexBytes = 4;
// What each one costs besides its bytes: its entries in the renderer's tables and this one, its
// buffer's or texture's records in the driver, and a picture's bind group (a memory map of its own
// on a CPU driver).
inline constexpr std::size_t kRendererItemBytes = 4096;

class RendererCharge {
 public:
  // Charges `memory` for the meshes and pictures the take's commands (`words`, and the blocks
  // they name) hand to the renderer, and gives back what they let go of, command by command.
  // False, at the first charge refused (the page is then past its bound, or being stopped).
  bool count(std::span<const std::uint32_t> words, std::span<const std::span<const std::uint8_t>> blocks,
             PageMemory& memory);

  // What the renderer holds for the page now, as charged.
  std::size_t charged() const { return charged_; }

 private:
  // Keeps `bytes` under `number` in `held`, giving back what it held before.
  bool keep(std::unordered_map<std::uint32_t, std::size_t>& held, std::uint32_t number, std::size_t bytes,
            PageMemory& memory);
  void let_go(std::unordered_map<std::uint32_t, std::size_t>& held, std::uint32_t number, PageMemory& memory);

  std::unordered_map<std::uint32_t, std::size_t> meshes_, pictures_;  // each one's charge, by number
  std::size_t charged_ = 0;
};

}  // namespace js
