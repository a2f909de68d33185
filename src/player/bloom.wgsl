// Bloom, grade and the bring-down: full-picture passes reading one source through a linear,
// clamped sampler.

struct Pass {
  px: vec2f,     // one step of the read, across and down
  cut: vec2f,    // brightness where glowing begins, and where it is full
  pure: vec2f,   // how pure a colour must be, from and to
  power: f32,
  pad: f32,
  grade: vec4f,  // gain, curve, colour, edge
  warm: vec4f,
  cool: vec4f,
};

@group(0) @binding(0) var<uniform> pass_: Pass;
@group(1) @binding(0) var source: texture_2d<f32>;
@group(1) @binding(1) var source_sampler: sampler;

struct Out {
  @builtin(position) clip: vec4f,
  @location(0) place: vec2f,
};

@vertex
fn vs(@builtin(vertex_index) i: u32) -> Out {
  let xy = vec2f(f32(i & 1u) * 2.0 - 1.0, f32(i >> 1u) * 2.0 - 1.0);
  var out: Out;
  out.clip = vec4f(xy, 0.0, 1.0);
  out.place = vec2f(xy.x * 0.5 + 0.5, 0.5 - xy.y * 0.5);
  return out;
}

fn read(place: vec2f) -> vec3f {
  return textureSampleLevel(source, source_sampler, place, 0.0).rgb;
}

@fragment
fn fs_bright(f: Out) -> @location(0) vec4f {
  let p = pass_.px;
  let c = (read(f.place + p * vec2f(-1.0, -1.0)) + read(f.place + p * vec2f(1.0, -1.0))
           + read(f.place + p * vec2f(-1.0, 1.0)) + read(f.place + p * vec2f(1.0, 1.0))) * 0.25;
  let v = max(c.r, max(c.g, c.b));
  let purity = (v - min(c.r, min(c.g, c.b))) / max(v, 0.001);
  return vec4f(c * smoothstep(pass_.cut.x, pass_.cut.y, v)
               * smoothstep(pass_.pure.x, pass_.pure.y, purity), 1.0);
}

@fragment
fn fs_blur(f: Out) -> @location(0) vec4f {
  let p = pass_.px;
  let c = read(f.place) * 0.227
          + (read(f.place + p * 1.385) + read(f.place - p * 1.385)) * 0.316
          + (read(f.place + p * 3.231) + read(f.place - p * 3.231)) * 0.070;
  return vec4f(c, 1.0);
}

@fragment
fn fs_add(f: Out) -> @location(0) vec4f {
  return vec4f(read(f.place) * pass_.power, 1.0);
}

@fragment
fn fs_down(f: Out) -> @location(0) vec4f {
  return vec4f(read(f.place), 1.0);
}

@fragment
fn fs_grade(f: Out) -> @location(0) vec4f {
  let g = pass_.grade;
  var c = read(f.place) * g.x;
  let l = dot(c, vec3f(0.299, 0.587, 0.114));
  c = mix(vec3f(l), c, g.z);
  c = clamp(c, vec3f(0.0), vec3f(1.0));
  c = mix(c, c * c * (3.0 - 2.0 * c), g.y);
  c = c * mix(pass_.cool.rgb, pass_.warm.rgb, smoothstep(0.12, 0.7, l));
  let d = f.place - vec2f(0.5);
  c = c * (1.0 - g.w * dot(d, d) * 2.0);
  return vec4f(c, 1.0);
}
