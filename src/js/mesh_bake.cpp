#include "js/mesh_bake.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "js/binding.h"

namespace js {
namespace {

// Math.round: the nearest whole number, halves towards +infinity.
double script_round(double x) {
  const double down = std::floor(x);
  return x - down >= 0.5 ? down + 1 : down;
}

// A number stored into an Int8Array: NaN and infinities 0, else wrapped to 8 bits.
std::int8_t to_int8(double d) {
  if (!std::isfinite(d)) return 0;
  const double wrapped = std::fmod(std::trunc(d), 256.0);
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<std::int64_t>(wrapped) & 255));
}

std::optional<std::span<std::uint8_t>> bytes_of(JSContext* ctx, JSValueConst value) {
  if (!is_typed_array(value, JS_TYPED_ARRAY_UINT8)) return std::nullopt;
  const std::optional<std::span<const std::uint8_t>> bytes = typed_array_bytes(ctx, value);
  if (!bytes) return std::nullopt;
  return std::span<std::uint8_t>(const_cast<std::uint8_t*>(bytes->data()), bytes->size());
}

// A vertex count or index argument: a whole number from 0 to 2^31, else none.
std::optional<std::size_t> count_at(Args& a, int i) {
  double d = NAN;
  if (!JS_IsNumber(a.at(i)) || JS_ToFloat64(a.ctx(), &d, a.at(i)) != 0) return std::nullopt;
  if (!(d >= 0 && d <= 2147483647.0) || std::trunc(d) != d) return std::nullopt;
  return static_cast<std::size_t>(d);
}

}  // namespace

bool bake_vertices(std::span<const std::uint8_t> source, std::size_t n, std::span<std::uint8_t> target,
                   std::size_t at, std::span<const float, 16> m) {
  if (n > source.size() / kMeshVertexBytes || at > target.size() / kMeshVertexBytes ||
      n > target.size() / kMeshVertexBytes - at) {
    return false;
  }
  const std::uint8_t* from = source.data();
  std::uint8_t* to = target.data() + at * kMeshVertexBytes;
  if (n > 0 && from < to + n * kMeshVertexBytes && to < from + n * kMeshVertexBytes) return false;
  // The script's numbers are doubles made from the matrix's floats; its sums go left to right.
  const double m0 = m[0], m1 = m[1], m2 = m[2], m4 = m[4], m5 = m[5], m6 = m[6], m8 = m[8], m9 = m[9], m10 = m[10],
               m12 = m[12], m13 = m[13], m14 = m[14];
  const double c0 = m5 * m10 - m6 * m9, c1 = m6 * m8 - m4 * m10, c2 = m4 * m9 - m5 * m8;
  const double c3 = m2 * m9 - m1 * m10, c4 = m0 * m10 - m2 * m8, c5 = m1 * m8 - m0 * m9;
  const double c6 = m1 * m6 - m2 * m5, c7 = m2 * m4 - m0 * m6, c8 = m0 * m5 - m1 * m4;
  const bool mirrored = m0 * c0 + m1 * c1 + m2 * c2 < 0;
  const double k = mirrored ? -1 : 1;
  const std::size_t whole = mirrored ? n - n % 3 : 0;
  // The three corners of a triangle share a normal: it is turned once for them.
  std::uint32_t last_word = 0;
  std::uint8_t last_turned[3] = {};
  bool known = false;
  for (std::size_t v = 0; v < n; ++v, to += kMeshVertexBytes) {
    std::size_t i = v;
    if (v < whole) i = v % 3 == 1 ? v + 1 : v % 3 == 2 ? v - 1 : v;
    const std::uint8_t* s = from + i * kMeshVertexBytes;
    float p[3];
    std::memcpy(p, s, sizeof p);
    const double x = p[0], y = p[1], z = p[2];
    const float moved[3] = {static_cast<float>(m0 * x + m4 * y + m8 * z + m12),
                            static_cast<float>(m1 * x + m5 * y + m9 * z + m13),
                            static_cast<float>(m2 * x + m6 * y + m10 * z + m14)};
    std::memcpy(to, moved, sizeof moved);
    std::uint32_t word = 0;
    std::memcpy(&word, s + 12, 4);
    if (!known || word != last_word) {
      const double nx = static_cast<std::int8_t>(s[12]) / 127.0, ny = static_cast<std::int8_t>(s[13]) / 127.0,
                   nz = static_cast<std::int8_t>(s[14]) / 127.0;
      double ox = (c0 * nx + c3 * ny + c6 * nz) * k, oy = (c1 * nx + c4 * ny + c7 * nz) * k,
             oz = (c2 * nx + c5 * ny + c8 * nz) * k;
      // Math.hypot of three numbers, as the engine works it out.
      const double l = std::hypot(std::hypot(ox, oy), oz);
      if (l > 0) {
        ox /= l;
        oy /= l;
        oz /= l;
      }
      last_turned[0] = static_cast<std::uint8_t>(to_int8(script_round(ox * 127)));
      last_turned[1] = static_cast<std::uint8_t>(to_int8(script_round(oy * 127)));
      last_turned[2] = static_cast<std::uint8_t>(to_int8(script_round(oz * 127)));
      last_word = word;
      known = true;
    }
    std::memcpy(to + 12, last_turned, 3);
    std::memcpy(to + 15, s + 15, 5);
  }
  return true;
}

Result<void> install_mesh_bake(JSContext* ctx) {
  Value object(ctx, JS_NewObject(ctx));
  if (object.is_exception()) return std::unexpected(exception_text(ctx));
  // bake(source, n, target, at, m): source and target Uint8Arrays of vertices, m a Float32Array
  // of 16; gives false where the script is to bake them itself.
  Value bake = TRY(make_native(ctx, "bake", 5, [](Args& a) -> JSValue {
    const std::optional<std::span<std::uint8_t>> source = bytes_of(a.ctx(), a.at(0));
    const std::optional<std::span<std::uint8_t>> target = bytes_of(a.ctx(), a.at(2));
    const std::optional<std::size_t> n = count_at(a, 1), at = count_at(a, 3);
    if (!source || !target || !n || !at || !is_typed_array(a.at(4), JS_TYPED_ARRAY_FLOAT32)) return JS_FALSE;
    const std::optional<std::span<const std::uint8_t>> matrix = typed_array_bytes(a.ctx(), a.at(4));
    if (!matrix || matrix->size() != 16 * sizeof(float)) return JS_FALSE;
    float m[16];
    std::memcpy(m, matrix->data(), sizeof m);
    return JS_NewBool(a.ctx(), bake_vertices(*source, *n, *target, *at, std::span<const float, 16>(m)));
  }));
  TRY(set_member(ctx, object.get(), "bake", std::move(bake)));
  return define_host_global(ctx, "KRMeshes", std::move(object));
}

}  // namespace js
