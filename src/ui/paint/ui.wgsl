// The studio's screens are boxes and letters cut from the atlas, whose red is how lit a pixel is,
// and pictures, such as a 3D view as the player drew it, in the window's own pixels.

@group(0) @binding(0) var pic: texture_2d<f32>;
@group(0) @binding(1) var pic_s: sampler;
// (2 / width, -2 / height, -1, 1): window pixels to clip space, y pointing down.
@group(1) @binding(0) var<uniform> view: vec4f;

struct VertexIn {
  @location(0) xy: vec2f,
  @location(1) uv: vec2f,
  @location(2) col: vec4f,
};

struct VertexOut {
  @builtin(position) position: vec4f,
  @location(0) uv: vec2f,
  @location(1) col: vec4f,
};

@vertex
fn vs(v: VertexIn) -> VertexOut {
  var out: VertexOut;
  out.position = vec4f(v.xy.x * view.x + view.z, v.xy.y * view.y + view.w, 0.0, 1.0);
  out.uv = v.uv;
  out.col = v.col;
  return out;
}

// The atlas is a coverage mask; the output is premultiplied.
@fragment
fn fs_atlas(f: VertexOut) -> @location(0) vec4f {
  let a = textureSample(pic, pic_s, f.uv).r * f.col.a;
  return vec4f(f.col.rgb * a, a);
}

// The picture tinted by the vertex colour, its own alpha ignored, premultiplied by the vertex's.
@fragment
fn fs_picture(f: VertexOut) -> @location(0) vec4f {
  let c = textureSample(pic, pic_s, f.uv);
  return vec4f(c.rgb * f.col.rgb * f.col.a, f.col.a);
}
