// What one frame of a page's drawing is made of, as the draw stream carries it: one record for
// each command the capture wrote, owning its names; its bytes are views of the take's own buffer,
// which they keep alive.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace stream {

// 16 floats, column-major (row r, column c at c * 4 + r), as the engine keeps its matrices.
using Matrix = std::array<float, 16>;
using Vec3 = std::array<float, 3>;
using Bytes = std::vector<std::uint8_t>;

// The bytes a record carries: a view of a block of the buffer its take was handed over in, sharing
// the ownership of that buffer (a frame's blocks travel from the page to the GPU without a copy),
// or bytes of its own for a record made by hand. Copies share the bytes.
class SharedBytes {
 public:
  SharedBytes() = default;
  // Takes the bytes over (implicit, so a record made by hand reads as one with a byte list).
  SharedBytes(Bytes own) {  // NOLINT(google-explicit-constructor)
    auto held = std::make_shared<const Bytes>(std::move(own));
    view_ = *held;
    owner_ = std::move(held);
  }
  // A view kept alive by `owner`; with no owner, whoever made the view keeps the bytes alive.
  SharedBytes(std::shared_ptr<const void> owner, std::span<const std::uint8_t> view)
      : owner_(std::move(owner)), view_(view) {}

  std::span<const std::uint8_t> view() const { return view_; }
  operator std::span<const std::uint8_t>() const { return view_; }  // NOLINT(google-explicit-constructor)
  const std::uint8_t* data() const { return view_.data(); }
  std::size_t size() const { return view_.size(); }
  bool empty() const { return view_.empty(); }
  const std::uint8_t* begin() const { return view_.data(); }
  const std::uint8_t* end() const { return view_.data() + view_.size(); }
  std::uint8_t operator[](std::size_t at) const { return view_[at]; }
  // The first `count` bytes (at most all), sharing the owner.
  SharedBytes first(std::size_t count) const { return {owner_, view_.first(std::min(count, view_.size()))}; }

  friend bool operator==(const SharedBytes& a, const SharedBytes& b) { return std::ranges::equal(a.view_, b.view_); }

 private:
  std::shared_ptr<const void> owner_;
  std::span<const std::uint8_t> view_;
};

// A mesh vertex as the page sends it: 20 bytes, read by the GPU as position (3 floats),
// normal and spare byte (4 signed bytes, normalised) and colour (4 unsigned bytes, normalised).
struct MeshVertex {
  float x, y, z;
  std::int8_t nx, ny, nz;
  std::int8_t spare;  // own light (still world) or light added (see-through), 0..127
  std::uint8_t r, g, b;
  std::uint8_t a;  // 252 and over stand still in the wind; see-through: how much shows
};
static_assert(sizeof(MeshVertex) == 20);

// A vertex of what is written on the screen and of the page overlay: 20 bytes, six a quad.
struct QuadVertex {
  float x, y;  // y downwards
  float u, v;  // place in the sheet picture, 0..1
  std::uint8_t r, g, b, a;
};
static_assert(sizeof(QuadVertex) == 20);

inline constexpr std::size_t kVertexBytes = 20;

struct Begin {
  Matrix view_projection{};
  Matrix sky_view_projection{};
  double field_of_view = 0;
  double view_height = 0;
  Vec3 eye{};
  Vec3 fog_colour{};
};

struct Air {
  float fog_near = 0, fog_far = 0;
  Vec3 sun{}, sun_colour{}, ambient{}, ground{}, fog_colour{}, fog_sun{};
  float held = 0;
  Vec3 tint{};
  float flip = 0;
  float wind_time = 0, wind_reach = 0, wind_gusts = 0;
};

struct Still {
  std::string mesh;
};

struct Lit {
  std::optional<Matrix> model;
  float r = 0, g = 0, b = 0, glow = 0;
  std::string mesh;
};

struct Moved {
  std::optional<Matrix> model;
  float r = 0, g = 0, b = 0, glow = 0, rim = 0;
  std::string mesh;
};

struct Dome {
  float turn = 0;
  std::string mesh;
  std::string picture;
};

struct Fx {
  bool as_points = false;
  float dot_size = 0;
  std::uint32_t first_vertex = 0;
  std::uint32_t vertex_count = 0;
  std::string mesh;
};

struct Through {
  bool on = false;
};

struct Bloom {
  float from = 0, to = 0, pure_from = 0, pure_to = 0, power = 0;
  double size = 0, wide = 0;
};

struct Grade {
  float gain = 0, curve = 0, colour = 0, edge = 0;
  Vec3 warm{}, cool{};
};

struct Shadows {
  std::uint32_t side = 0;
  Matrix sun_view_projection{};
  float dark = 0, bias = 0, k = 0;
};

struct ShadowsOff {};

struct Caster {
  std::optional<Matrix> model;
  std::string mesh;
};

struct ShadowsDone {
  bool on = false;
};

struct Unsupported {};

struct Frame {
  bool antialias = false;
  std::uint32_t canvas_width = 0;
  std::uint32_t canvas_height = 0;
  std::uint32_t samples = 1;
};

struct Mesh {
  bool dynamic = false;
  std::string name;
  SharedBytes vertices;
};

struct Free {
  std::string mesh;
};

// The numbers of the pictures the host's scripts make to show the page, from kHostPictures on
// (host/tap.js gives them): the overlay's letter sheet, a 2D game's canvas carried to the screen
// and the grid renderer's screen. There are no others, each is one picture under its number, and
// the page's pictures never count against them.
inline constexpr std::uint32_t kHostPictures = 1u << 30;
inline constexpr std::uint32_t kHostPictureCount = 3;
// The 2D canvas a game shows, carried as one picture each time it changed: opaque, its pixels
// made straight.
inline constexpr std::uint32_t kCarriedCanvas = kHostPictures + 1;

struct Picture {
  std::string name;
  SharedBytes pixels;  // RGBA (BGRA when `blue_first`), not premultiplied, rows from the top
  std::uint32_t width = 0, height = 0;
  bool repeat_across = false, repeat_down = false;
  bool nearest_magnification = false, mipmapped_minification = false;
  bool host = false;  // one of the host's own pictures
  bool blue_first = false;  // filled in a window's byte order (a carried canvas), to go to it as it is
};

struct Unpicture {
  std::string name;
};

struct Ui {
  std::uint32_t vertex_count = 0;
  std::array<float, 4> view{};
  SharedBytes vertices;
  std::string sheet;
};

struct CanvasPlace {
  float x = 0, y = 0, width = 0, height = 0;
};

struct Overlay {
  std::uint32_t vertex_count = 0;
  std::uint32_t under_canvas = 0;
  std::optional<CanvasPlace> canvas;
  float page_width = 0, page_height = 0;
  SharedBytes vertices;
  std::string sheet;
};

// The 22 kinds, in this order.
using DrawRecord = std::variant<Begin, Air, Still, Lit, Moved, Dome, Fx, Through, Bloom, Grade,
                                Shadows, ShadowsOff, Caster, ShadowsDone, Unsupported, Frame, Mesh,
                                Free, Picture, Unpicture, Ui, Overlay>;

}  // namespace stream
