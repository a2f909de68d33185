// The frame program: the world (still, lit, moved, dome, see-through, dots), the casters of the
// sun's picture and what is written on the screen. All arithmetic in 32-bit floats.

struct Frame {
  vp: mat4x4f,
  sky: mat4x4f,
  lvp: mat4x4f,
  eye: vec4f,
  sun: vec4f,
  sun_col: vec4f,
  amb: vec4f,
  ground: vec4f,
  fog_col: vec4f,
  fog_sun: vec4f,
  fog: vec4f,    // near, far, near, 1 / max(far - near, 1)
  shine: vec4f,  // tint r, g, b; held (the cap on lit brightness)
  view: vec4f,   // picture width, height, flip, 0
  shade: vec4f,  // dark, 1 / side, bias, k
  wind: vec4f,   // time, reach, gusts, 0
};

struct Draw {
  m: mat4x4f,
  tint: vec4f,
  extra: vec4f,
};

@group(0) @binding(0) var<uniform> frame: Frame;
@group(1) @binding(0) var<uniform> draw: Draw;
@group(2) @binding(0) var picture: texture_2d<f32>;
@group(2) @binding(1) var picture_sampler: sampler;
@group(3) @binding(0) var sun_picture: texture_2d<f32>;

struct MeshIn {
  @location(0) pos: vec3f,
  @location(1) nor: vec4f,  // normal x, y, z and the spare byte
  @location(2) col: vec4f,
};

struct WorldOut {
  @builtin(position) clip: vec4f,
  @location(0) colour: vec3f,
  @location(1) fog_colour: vec3f,
  @location(2) fog_amount: f32,
  @location(3) place: vec3f,  // in the sun's picture
  @location(4) off: f32,      // 1: never darkened by a mover's shadow
};

// Depth from -1..1 to 0..1, as the engine's programs compare it.
fn to_clip(p: vec4f) -> vec4f {
  return vec4f(p.xy, (p.z + p.w) * 0.5, p.w);
}

struct Air {
  colour: vec3f,
  amount: f32,
};

fn air_of(rel: vec3f) -> Air {
  let d = length(rel);
  let s = max(dot(rel, frame.sun.xyz) / d, 0.0);
  var air: Air;
  air.colour = mix(frame.fog_col.rgb, frame.fog_sun.rgb, s * s * s);
  air.amount = clamp((d - frame.fog.z) * frame.fog.w, 0.0, 1.0);
  return air;
}

fn light_of(c: vec3f, n: vec3f) -> vec3f {
  return c * (mix(frame.ground.rgb, frame.amb.rgb, 0.5 + 0.5 * n.y)
              + frame.sun_col.rgb * max(dot(n, frame.sun.xyz), 0.0));
}

@vertex
fn vs_still(v: MeshIn) -> WorldOut {
  let a = v.col.a;
  let give = select(0.0, (1.0 - a) * frame.wind.y, a <= 0.986);
  let t = frame.wind.x * frame.wind.z;
  var p = v.pos;
  p.x = v.pos.x + give * sin(t + v.pos.x * 0.35 + v.pos.z * 0.27);
  p.z = v.pos.z + give * 0.6 * sin(t * 0.77 + v.pos.x * 0.21 - v.pos.z * 0.4);
  var out: WorldOut;
  out.place = (frame.lvp * vec4f(p, 1.0)).xyz * 0.5 + 0.5;
  let laid = a >= 0.986 && a <= 0.99;
  out.off = select(0.0, 1.0, laid || v.nor.w >= 0.5);
  p.y = mix(p.y, -max(p.y, 0.0), frame.view.z);
  let air = air_of(p - frame.eye.xyz);
  out.fog_colour = air.colour;
  out.fog_amount = air.amount;
  out.colour = mix(min(v.col.rgb * frame.shine.rgb, vec3f(frame.shine.w)), v.col.rgb, v.nor.w);
  out.clip = to_clip(frame.vp * vec4f(p, 1.0));
  return out;
}

@vertex
fn vs_lit(v: MeshIn) -> WorldOut {
  let world = (draw.m * vec4f(v.pos, 1.0)).xyz;
  let n = normalize((draw.m * vec4f(v.nor.xyz, 0.0)).xyz);
  let c = v.col.rgb * draw.tint.rgb;
  var out: WorldOut;
  out.colour = mix(light_of(c, n), c, draw.tint.a);
  out.fog_colour = frame.fog_col.rgb;
  out.fog_amount = clamp((length(world - frame.eye.xyz) - frame.fog.x) / (frame.fog.y - frame.fog.x), 0.0, 1.0);
  out.place = vec3f(0.0);
  out.off = 1.0;
  out.clip = to_clip(frame.vp * vec4f(world, 1.0));
  return out;
}

@vertex
fn vs_moved(v: MeshIn) -> WorldOut {
  var world = (draw.m * vec4f(v.pos, 1.0)).xyz;
  let n = normalize((draw.m * vec4f(v.nor.xyz, 0.0)).xyz);
  let rel = world - frame.eye.xyz;
  let edge = clamp(1.0 + dot(n, rel) / length(rel), 0.0, 1.0);
  let rim = edge * edge;
  let c = v.col.rgb * draw.tint.rgb;
  let light = light_of(c, n) + frame.amb.rgb * rim * draw.extra.x;
  let glow = max(draw.tint.a, v.nor.w);
  var out: WorldOut;
  out.colour = mix(min(light, vec3f(frame.shine.w)), c, glow);
  world.y = mix(world.y, -world.y, frame.view.z);
  let air = air_of(world - frame.eye.xyz);
  out.fog_colour = air.colour;
  out.fog_amount = air.amount;
  out.place = vec3f(0.0);
  out.off = 1.0;
  out.clip = to_clip(frame.vp * vec4f(world, 1.0));
  return out;
}

@fragment
fn fs(f: WorldOut) -> @location(0) vec4f {
  return vec4f(mix(f.colour, f.fog_colour, f.fog_amount), 1.0);
}

// 1 where the sun reaches texel (x, y) of its picture; rows are counted from the bottom, as the
// picture was drawn. The look is clamped to the texture actually bound, so the one white pixel
// bound when nothing was cast reads as "the sun reaches".
fn sun_reaches(x: f32, y: f32, depth: f32) -> f32 {
  let size = vec2f(textureDimensions(sun_picture));
  let cx = clamp(x, 0.0, size.x - 1.0);
  let cy = clamp(y, 0.0, size.y - 1.0);
  let texel = textureLoad(sun_picture, vec2i(i32(cx), i32(size.y - 1.0 - cy)), 0);
  return select(0.0, 1.0, texel.r + texel.g / 255.0 >= depth - frame.shade.z);
}

@fragment
fn fs_shade(f: WorldOut) -> @location(0) vec4f {
  var colour = f.colour;
  let place = f.place;
  if (f.off < 0.5 && all(place.xy > vec2f(0.0)) && all(place.xy < vec2f(1.0))) {
    let e = min(place.xy, 1.0 - place.xy);
    let q = place.xy / frame.shade.y - 0.5;
    let base = floor(q);
    let t = q - base;
    let l00 = sun_reaches(base.x, base.y, place.z);
    let l10 = sun_reaches(base.x + 1.0, base.y, place.z);
    let l01 = sun_reaches(base.x, base.y + 1.0, place.z);
    let l11 = sun_reaches(base.x + 1.0, base.y + 1.0, place.z);
    let s = mix(mix(l00, l10, t.x), mix(l01, l11, t.x), t.y);
    colour = colour * mix(1.0, frame.shade.x,
                          (1.0 - s) * frame.shade.w * clamp(min(e.x, e.y) * 14.0, 0.0, 1.0));
  }
  return vec4f(mix(colour, f.fog_colour, f.fog_amount), 1.0);
}

struct DomeOut {
  @builtin(position) clip: vec4f,
  @location(0) uv: vec2f,
};

@vertex
fn vs_dome(v: MeshIn) -> DomeOut {
  var p = v.pos;
  p.y = mix(p.y, -p.y, frame.view.z);
  var out: DomeOut;
  out.uv = vec2f(v.col.r + draw.extra.z, v.col.g);
  let c = frame.sky * vec4f(p, 1.0);
  out.clip = vec4f(c.xy, c.w, c.w);
  return out;
}

@fragment
fn fs_dome(f: DomeOut) -> @location(0) vec4f {
  // Level 0: pictures have one level and one filter both ways (no derivatives worked out).
  let c = textureSampleLevel(picture, picture_sampler, f.uv, 0.0);
  return vec4f(c.rgb * frame.shine.rgb, 1.0);
}

struct SeeOut {
  @builtin(position) clip: vec4f,
  @location(0) colour: vec4f,  // premultiplied
  @location(1) corner: vec2f,
};

// A see-through vertex's colour: with the spare byte at 1 its light is added, at 0 its paint laid over.
fn see_through(v: MeshIn) -> vec4f {
  let fogged = clamp((length(v.pos - frame.eye.xyz) - frame.fog.z) * frame.fog.w, 0.0, 1.0);
  let a = v.col.a * (1.0 - fogged);
  return vec4f(v.col.rgb * a, a * (1.0 - v.nor.w));
}

@vertex
fn vs_fx(v: MeshIn) -> SeeOut {
  var out: SeeOut;
  out.colour = see_through(v);
  out.corner = vec2f(0.5);
  out.clip = to_clip(frame.vp * vec4f(v.pos, 1.0));
  return out;
}

@fragment
fn fs_fx(f: SeeOut) -> @location(0) vec4f {
  return f.colour;
}

// Each mesh vertex is an instance, drawn as a square of four vertices.
@vertex
fn vs_dot(v: MeshIn, @builtin(vertex_index) index: u32) -> SeeOut {
  var out: SeeOut;
  out.colour = see_through(v);
  let corner = vec2f(f32(index & 1u), f32(index >> 1u));
  out.corner = corner;
  var c = to_clip(frame.vp * vec4f(v.pos, 1.0));
  let size = draw.extra.y / max(c.w, 0.5);
  let offset = (corner - 0.5) * size;
  c.x += offset.x * 2.0 / frame.view.x * c.w;
  c.y -= offset.y * 2.0 / frame.view.y * c.w;
  out.clip = c;
  return out;
}

@fragment
fn fs_dot(f: SeeOut) -> @location(0) vec4f {
  let d = f.corner - 0.5;
  return f.colour * clamp(1.0 - dot(d, d) * 4.0, 0.0, 1.0);
}

// The casters as the sun sees them, their depth kept in two bytes.
@vertex
fn vs_cast(v: MeshIn) -> @builtin(position) vec4f {
  return to_clip(frame.lvp * (draw.m * vec4f(v.pos, 1.0)));
}

@fragment
fn fs_cast(@builtin(position) at: vec4f) -> @location(0) vec4f {
  var e = fract(vec2f(1.0, 255.0) * at.z);
  e.x -= e.y / 255.0;
  return vec4f(e.x, e.y, 0.0, 1.0);
}

struct QuadIn {
  @location(0) xy: vec2f,
  @location(1) uv: vec2f,
  @location(2) col: vec4f,
};

struct UiOut {
  @builtin(position) clip: vec4f,
  @location(0) uv: vec2f,
  @location(1) colour: vec4f,
};

@vertex
fn vs_ui(v: QuadIn) -> UiOut {
  var out: UiOut;
  out.clip = vec4f(v.xy.x * draw.tint.x + draw.tint.z, v.xy.y * draw.tint.y + draw.tint.w, 0.0, 1.0);
  out.uv = v.uv;
  out.colour = v.col;
  return out;
}

@fragment
fn fs_ui(f: UiOut) -> @location(0) vec4f {
  // The letter sheet is white, so its letters take the vertex colour; a picture keeps its own.
  let t = textureSampleLevel(picture, picture_sampler, f.uv, 0.0);
  let a = t.a * f.colour.a;
  return vec4f(t.rgb * f.colour.rgb * a, a);
}
