// The overlay's quads drawn on the processor as the software driver draws them, to its bytes:
// - the quad's corners taken to the window as the vertex stage and the viewport take them, and put
//   on the driver's grid of 1/256 of a pixel; a pixel is drawn where its centre lies within (a left
//   or top edge through a centre takes it, a right or bottom one leaves it);
// - the sheet's place at the centre interpolated along the quad's sides, and sampled as the driver
//   samples a picture of bytes: a texel's share in 1/256 rounded to nearest, the pairs along a row
//   blended to a byte rounding a half down, the two rows then rounding a half up (found by drawing
//   against the driver). The driver's own sums for the place can round it to the other side of a
//   share's edge: a letter drawn between texels may then differ by a step at the odd pixel;
// - the shading (the sheet's alpha times the colour, premultiplied) and the source-over blend in
//   floats, the layer's pixel kept in half floats after each quad, cut toward zero as the driver
//   writes them.
#include "player/processor_quads.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>

#include "player/processor_lay.h"
#include "stream/draw_record.h"

namespace player {
namespace {

constexpr std::size_t kQuadBytes = 6 * stream::kVertexBytes;

stream::QuadVertex vertex_at(std::span<const std::uint8_t> vertices, std::uint32_t n) {
  stream::QuadVertex v;
  std::memcpy(&v, vertices.data() + std::size_t{n} * stream::kVertexBytes, sizeof v);
  return v;
}

// Rounds down a / 256 for any sign.
std::int64_t floor_256(std::int64_t a) { return a >= 0 ? a / 256 : -((-a + 255) / 256); }

// The pixels [first, end) along one side whose centres lie in [from, to) of the grid's places
// (1/256 of a pixel), cut to [0, size).
std::pair<std::int64_t, std::int64_t> centres_within(std::int64_t from, std::int64_t to, std::uint32_t low,
                                                      std::uint32_t high) {
  // (a centre at p + 1/2 lies within where p·256 + 128 ≥ from, and < to)
  const std::int64_t first = floor_256(from - 128 + 255), end = floor_256(to - 128 + 255);
  return {std::max<std::int64_t>(first, low), std::min<std::int64_t>(end, high)};
}

// A place in the window on the driver's grid, kept within what its sums hold.
std::int64_t on_grid(float place) {
  const float grid = std::clamp(place, -1.0e6f, 1.0e6f) * 256.0f;
  return std::llrint(grid);
}

std::uint32_t texel_within(std::int64_t t, std::uint32_t size) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(t, 0, std::int64_t{size} - 1));
}

SheetSample sample_at(float place, std::uint32_t size, bool nearest) {
  const float scaled = std::clamp(place * static_cast<float>(size), -1.0e6f, 1.0e6f);
  if (nearest) {
    const std::uint32_t texel = texel_within(static_cast<std::int64_t>(std::floor(scaled)), size);
    return {texel, texel, 0};
  }
  // (the place in 1/256 of a texel, less half a texel for the texels' centres)
  const auto fixed = std::llrint(scaled * 256.0f) - 128;
  const std::int64_t whole = floor_256(fixed);
  return {texel_within(whole, size), texel_within(whole + 1, size),
          static_cast<std::uint32_t>(fixed - whole * 256)};
}

// The half float of a value, its bits past the half's cut off (toward zero), as the driver keeps
// a blend in a layer of half floats; past the largest half, the infinity of its sign.
std::uint16_t half_toward_zero(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
  const std::uint32_t magnitude = bits & 0x7fffffffu;
  if (magnitude > 0x7f800000u) return static_cast<std::uint16_t>(sign | 0x7e00u);  // not a number
  if (magnitude >= 0x47800000u) return static_cast<std::uint16_t>(sign | 0x7c00u);  // 2^16 and past
  if (magnitude < 0x38800000u)  // below the smallest normal half: whole multiples of 2^-24
    return static_cast<std::uint16_t>(sign | static_cast<std::uint16_t>(std::fabs(v) * 0x1p24f));
  return static_cast<std::uint16_t>(sign | ((magnitude - (112u << 23)) >> 13));
}

// Between two bytes by a share of the second in 1/256, to a byte: a half rounded up (between rows),
// or down (along a row).
int between(int a, int b, std::uint32_t share) { return a + (((b - a) * static_cast<int>(share) + 128) >> 8); }
int between_across(int a, int b, std::uint32_t share) { return a + (((b - a) * static_cast<int>(share) + 127) >> 8); }

// The source-over blend of one quad's colour at each pixel's alpha into a row of the layer.
void blend_plain(std::uint16_t* pixels, const std::uint8_t* alphas, std::uint32_t count, const float colour[4]) {
  for (std::uint32_t x = 0; x < count; ++x) {
    const float a = static_cast<float>(alphas[x]) * (1.0f / 255.0f) * colour[3];
    const float keep = 1.0f - a;
    std::uint16_t* p = pixels + std::size_t{x} * 4;
    for (int c = 0; c < 3; ++c) p[c] = half_toward_zero(colour[c] * a + from_half(p[c]) * keep);
    p[3] = half_toward_zero(a + from_half(p[3]) * keep);
  }
}

[[gnu::target("f16c,sse4.1")]] void blend_f16c(std::uint16_t* pixels, const std::uint8_t* alphas, std::uint32_t count,
                                               const float colour[4]) {
  const __m128 rgb1 = _mm_setr_ps(colour[0], colour[1], colour[2], 1.0f);
  const __m128 one = _mm_set1_ps(1.0f);
  for (std::uint32_t x = 0; x < count; ++x) {
    const float a = static_cast<float>(alphas[x]) * (1.0f / 255.0f) * colour[3];
    const __m128 alpha = _mm_set1_ps(a);
    std::uint16_t* p = pixels + std::size_t{x} * 4;
    const __m128 under = _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    const __m128 laid = _mm_add_ps(_mm_mul_ps(rgb1, alpha), _mm_mul_ps(under, _mm_sub_ps(one, alpha)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_cvtps_ph(laid, _MM_FROUND_TO_ZERO));
  }
}

void blend_row(std::uint16_t* pixels, const std::uint8_t* alphas, std::uint32_t count, const float colour[4]) {
  static const bool kF16c = __builtin_cpu_supports("f16c") && __builtin_cpu_supports("sse4.1");
  if (kF16c)
    blend_f16c(pixels, alphas, count, colour);
  else
    blend_plain(pixels, alphas, count, colour);
}

}  // namespace

void HalfLayer::make(std::uint32_t w, std::uint32_t h) {
  if (w == width && h == height) return;
  width = w;
  height = h;
  halves.assign(std::size_t{w} * h * 4, 0);
  across.resize(w);
  alphas.resize(w);
}

void HalfLayer::clear(const PixelBox& box) {
  const std::uint32_t right = std::min(box.right, width), bottom = std::min(box.bottom, height);
  if (box.left >= right) return;
  for (std::uint32_t y = box.top; y < bottom; ++y) {
    std::uint16_t* from = halves.data() + (std::size_t{y} * width + box.left) * 4;
    std::fill(from, from + std::size_t{right - box.left} * 4, std::uint16_t{0});
  }
}

bool processor_draws(std::span<const std::uint8_t> vertices, std::uint32_t first, std::uint32_t end) {
  if (first % 6 != 0 || end % 6 != 0 || std::size_t{end} * stream::kVertexBytes > vertices.size()) return false;
  for (std::uint32_t q = first; q < end; q += 6) {
    stream::QuadVertex c[6];
    std::memcpy(c, vertices.data() + std::size_t{q} * stream::kVertexBytes, kQuadBytes);
    const auto same = [](const stream::QuadVertex& a, const stream::QuadVertex& b) {
      return std::memcmp(&a, &b, sizeof a) == 0;
    };
    if (!same(c[3], c[0]) || !same(c[4], c[2])) return false;
    for (const auto& v : c)
      if (v.r != c[0].r || v.g != c[0].g || v.b != c[0].b || v.a != c[0].a) return false;
    // corners (x0, y0), (x1, y0), (x1, y1), (x0, y1), the sheet's places along the same sides
    if (c[1].y != c[0].y || c[1].x != c[2].x || c[5].x != c[0].x || c[5].y != c[2].y) return false;
    if (c[1].v != c[0].v || c[1].u != c[2].u || c[5].u != c[0].u || c[5].v != c[2].v) return false;
    for (const auto& v : c)
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.u) || !std::isfinite(v.v)) return false;
  }
  return true;
}

void draw_quads(HalfLayer& layer, std::span<const std::uint8_t> vertices, std::uint32_t first, std::uint32_t end,
                const PixelBox& box, float page_width, float page_height, const SheetSampling& sheet) {
  if (sheet.alpha == nullptr || sheet.alpha->width == 0 || sheet.alpha->height == 0) return;
  const SheetAlpha& alpha = *sheet.alpha;
  const std::uint32_t right = std::min(box.right, layer.width), bottom = std::min(box.bottom, layer.height);
  if (box.left >= right || box.top >= bottom) return;
  // The page's view as the present writes it, and the viewport of the window's size (its height
  // turned, as the pass's downward window takes it).
  const float view_x = 2 / page_width, view_y = -2 / page_height;
  const float half_width = static_cast<float>(layer.width) * 0.5f;
  const float half_height = static_cast<float>(layer.height) * 0.5f;
  const auto window_x = [&](float x) { return (x * view_x + -1.0f) * half_width + half_width; };
  const auto window_y = [&](float y) { return (y * view_y + 1.0f) * -half_height + half_height; };
  std::vector<SheetSample>& across = layer.across;
  std::vector<std::uint8_t>& alphas = layer.alphas;

  for (std::uint32_t q = first; q + 6 <= end; q += 6) {
    const stream::QuadVertex from = vertex_at(vertices, q), to = vertex_at(vertices, q + 2);
    if (from.a == 0) continue;  // a clear colour blends nothing
    const float x0 = window_x(from.x), x1 = window_x(to.x), y0 = window_y(from.y), y1 = window_y(to.y);
    const std::int64_t gx0 = on_grid(x0), gx1 = on_grid(x1), gy0 = on_grid(y0), gy1 = on_grid(y1);
    const auto [left, after] = centres_within(std::min(gx0, gx1), std::max(gx0, gx1), box.left, right);
    const auto [top, below] = centres_within(std::min(gy0, gy1), std::max(gy0, gy1), box.top, bottom);
    if (left >= after || top >= below) continue;
    // The sheet's place at each centre, along the quad's sides.
    const float u_step = (to.u - from.u) / (x1 - x0), v_step = (to.v - from.v) / (y1 - y0);
    for (auto x = left; x < after; ++x) {
      const float u = from.u + (static_cast<float>(x) + 0.5f - x0) * u_step;
      across[static_cast<std::size_t>(x)] = sample_at(u, alpha.width, sheet.nearest);
    }
    const auto unit = [](std::uint8_t byte) { return static_cast<float>(byte) * (1.0f / 255.0f); };
    const float colour[4] = {unit(from.r), unit(from.g), unit(from.b), unit(from.a)};
    const auto count = static_cast<std::uint32_t>(after - left);
    for (auto y = top; y < below; ++y) {
      const float v = from.v + (static_cast<float>(y) + 0.5f - y0) * v_step;
      const SheetSample down = sample_at(v, alpha.height, sheet.nearest);
      const std::uint8_t* upper = alpha.alpha.data() + std::size_t{down.first} * alpha.width;
      const std::uint8_t* lower = alpha.alpha.data() + std::size_t{down.second} * alpha.width;
      for (auto x = left; x < after; ++x) {
        const SheetSample& s = across[static_cast<std::size_t>(x)];
        const int top_texels = between_across(upper[s.first], upper[s.second], s.share);
        const int bottom_texels = between_across(lower[s.first], lower[s.second], s.share);
        alphas[static_cast<std::size_t>(x - left)] =
            static_cast<std::uint8_t>(between(top_texels, bottom_texels, down.share));
      }
      std::uint16_t* row =
          layer.halves.data() + (static_cast<std::size_t>(y) * layer.width + static_cast<std::size_t>(left)) * 4;
      blend_row(row, alphas.data(), count, colour);
    }
  }
}

}  // namespace player
