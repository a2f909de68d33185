// The present pass: the canvas picture stretched over its place in the window, and the page
// overlay's quads (premultiplied) under and over it.
// Pictures have one level and their samplers one filter both ways, so they are sampled at level
// 0: the same texels, without the derivatives a software driver would work out for each pixel.

@group(0) @binding(0) var picture: texture_2d<f32>;
@group(0) @binding(1) var picture_sampler: sampler;
@group(1) @binding(0) var<uniform> view: vec4f;  // 2 / page width, -2 / page height, -1, 1

struct Shown {
  @builtin(position) clip: vec4f,
  @location(0) uv: vec2f,
};

@vertex
fn vs(@builtin(vertex_index) n: u32) -> Shown {
  let x = f32(n & 1u) * 2.0 - 1.0;
  let y = f32(n >> 1u) * 2.0 - 1.0;
  var out: Shown;
  out.clip = vec4f(x, y, 0.0, 1.0);
  out.uv = vec2f(x / 2.0 + 0.5, 0.5 - y / 2.0);
  return out;
}

@fragment
fn fs(f: Shown) -> @location(0) vec4f {
  return vec4f(textureSampleLevel(picture, picture_sampler, f.uv, 0.0).rgb, 1.0);
}

struct QuadIn {
  @location(0) xy: vec2f,
  @location(1) uv: vec2f,
  @location(2) col: vec4f,
};

struct Over {
  @builtin(position) clip: vec4f,
  @location(0) uv: vec2f,
  @location(1) colour: vec4f,
};

@vertex
fn vs_over(v: QuadIn) -> Over {
  var out: Over;
  out.clip = vec4f(v.xy.x * view.x + view.z, v.xy.y * view.y + view.w, 0.0, 1.0);
  out.uv = v.uv;
  out.colour = v.col;
  return out;
}

@fragment
fn fs_over(f: Over) -> @location(0) vec4f {
  let a = textureSampleLevel(picture, picture_sampler, f.uv, 0.0).a * f.colour.a;
  return vec4f(f.colour.rgb * a, a);
}

// A kept layer of the overlay's quads (premultiplied, clear where there are none), laid over what
// the window shows as the quads themselves would be.
@fragment
fn fs_laid(f: Shown) -> @location(0) vec4f {
  return textureSampleLevel(picture, picture_sampler, f.uv, 0.0);
}
