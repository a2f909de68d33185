/*
 * Collects quads as triangles, six vertices each, in two separate layers. Both push methods first
 * let extend_batches account for the coming vertices, then append exactly six, so each batch names
 * a run of vertices sharing one fill and clip.
 */
#include "ui/draw_list.h"

#include "common/invariant.h"

namespace ui {
namespace {

DrawLayer& layer_at(std::array<DrawLayer, 2>& layers, int layer) {
  if (layer != 0 && layer != 1) common::broken_invariant("a draw list has only layers 0 and 1");
  return layers[static_cast<std::size_t>(layer)];
}

// Grows the last batch or starts a new one for the six vertices about to be appended.
void extend_batches(DrawLayer& layer, UiFill fill, const Corners& clip) {
  // The index of the first new vertex, which is right only while the vertices haven't been
  // appended yet.
  const auto at = static_cast<std::uint32_t>(layer.vertices.size());
  if (!layer.batches.empty()) {
    UiBatch& last = layer.batches.back();
    // Float equality on purpose: a NaN corner never matches, so it never merges.
    if (last.fill == fill && last.clip[0] == clip[0] && last.clip[1] == clip[1] &&
        last.clip[2] == clip[2] && last.clip[3] == clip[3] && last.first + last.count == at) {
      // A batch with first 0 and count 6 meets a quad at 6 and grows to 12. Only the last batch is
      // compared, so quads keep the order they were pushed in.
      last.count += 6;
      return;
    }
  }
  layer.batches.push_back(UiBatch{fill, clip, at, 6});
}

}  // namespace

void DrawList::clear() {
  for (DrawLayer& layer : layers) {
    // Batches hold indices into the vertices, so the two are emptied together.
    layer.vertices.clear();
    layer.batches.clear();
  }
}

void DrawList::push_quad(int layer, UiFill fill, const Corners& clip, const Corners& position,
                         const Corners& texture, std::uint32_t colour) {
  DrawLayer& target = layer_at(layers, layer);
  extend_batches(target, fill, clip);
  const auto [x0, y0, x1, y1] = position;
  const auto [u0, v0, u1, v1] = texture;
  const std::size_t at = target.vertices.size();
  target.vertices.resize(at + 6);
  // Taken after the resize, which may move the vertices elsewhere.
  UiVertex* v = target.vertices.data() + at;
  v[0] = {x0, y0, u0, v0, colour};
  v[1] = {x1, y0, u1, v0, colour};
  v[2] = {x1, y1, u1, v1, colour};
  v[3] = v[0];
  v[4] = v[2];
  v[5] = {x0, y1, u0, v1, colour};
}

void DrawList::push_corners(int layer, UiFill fill, const Corners& clip,
                            const std::array<UiVertex, 4>& c) {
  DrawLayer& target = layer_at(layers, layer);
  extend_batches(target, fill, clip);
  // The corners must go round the shape in order, as the two triangles share the diagonal from
  // c[0] to c[2].
  target.vertices.insert(target.vertices.end(), {c[0], c[1], c[2], c[0], c[2], c[3]});
}

}  // namespace ui
