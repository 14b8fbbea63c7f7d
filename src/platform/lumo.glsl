// The program's shader. The GL device compiles it once per entry, with
// VERTEX or FRAGMENT and one of MESH, OPAQUE, BLEND, OPAQUE_FOG, BLEND_FOG or
// SPRITE defined in front of it (and NO_CLIP_CONTROL when depth has to be
// mapped from 0..1 to GL's -1..1 by hand).

layout(std140) uniform Uniforms {
  mat4 view_proj;
  mat4 view;
  mat4 proj;
  vec4 light;
  vec4 tint;
  vec4 grade;
  vec4 grade2;
  vec4 l0dir;
  vec4 l0col;
  vec4 l1dir;
  vec4 l1col;
  vec4 ambient;
  vec4 fogcol;
  vec4 fogp;
  vec4 fogt[8];
};

#ifdef VERTEX
#ifdef MESH
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 3) in vec4 color;
layout(location = 4) in vec4 pivot;
layout(location = 5) in vec3 offset;
layout(location = 6) in vec3 axis;

smooth out vec3 v_normal;
smooth out vec2 v_uv;
smooth out vec4 v_color;
smooth out float v_vz;

void main() {
  vec4 clip = view_proj * vec4(position, 1.0);
  vec3 n_out = normal;
  float vz = -(view * vec4(position, 1.0)).z;
  if (pivot.w > 0.5) {
    mat3 r = mat3(1.0);
    if (pivot.w > 1.5) {
      vec3 y = (view * vec4(axis, 0.0)).xyz;
      // An axis pointing straight at the camera leaves a full billboard.
      if (y.y * y.y + y.z * y.z > 1e-12) {
        vec3 n = normalize(y);
        r = mat3(vec3(1.0, 0.0, 0.0), n, vec3(0.0, -n.z, n.y));
      }
    }
    vec3 p = (view * vec4(pivot.xyz, 1.0)).xyz + r * offset;
    clip = proj * vec4(p, 1.0);
    vz = -p.z;
    n_out = transpose(mat3(view)) * (r * normal);
  }
  v_normal = n_out;
  v_uv = uv;
  v_color = color;
  v_vz = vz;
#ifdef NO_CLIP_CONTROL
  clip.z = 2.0 * clip.z - clip.w;
#endif
  gl_Position = clip;
}
#endif

#ifdef SPRITE
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
smooth out vec2 v_uv;
smooth out vec4 v_color;
void main() {
  v_uv = uv;
  v_color = color;
  gl_Position = vec4(position, 0.0, 1.0);
}
#endif
#endif

#ifdef FRAGMENT
uniform sampler2D tex;
out vec4 out_color;

#ifdef SPRITE
smooth in vec2 v_uv;
smooth in vec4 v_color;
void main() { out_color = texture(tex, v_uv) * v_color; }
#else
smooth in vec3 v_normal;
smooth in vec2 v_uv;
smooth in vec4 v_color;
smooth in float v_vz;

// A zero direction lights nothing instead of giving NaN.
vec3 direction(vec3 v) { return dot(v, v) > 0.0 ? normalize(v) : vec3(0.0); }

vec3 graded(vec3 c) {
  if (grade2.y < 0.5) return c;
  float k = grade2.x;
  vec3 f = clamp(min(c * grade.rgb, vec3(1.0)) + grade.w, 0.0, 1.0);
  vec3 r = mix(min(vec3(0.5), f - k), max(vec3(0.5), f + k), greaterThan(f, vec3(0.5)));
  return clamp(r, 0.0, 1.0);
}

vec4 shade() {
  vec3 add = max(v_color.rgb - 1.0, 0.0);
  bool lit = dot(v_normal, v_normal) > 0.01;
  vec3 base = min(v_color.rgb, 1.0);
  if (!lit) base = graded(base);
  vec4 c = texture(tex, v_uv) * vec4(base, v_color.a);
  c.rgb = min(c.rgb + add, 1.0);
  if (lit && ambient.w > 0.5) {
    vec3 n = normalize(v_normal);
    vec3 d0 = max(dot(n, -direction(l0dir.xyz)), 0.0) * l0col.rgb;
    vec3 d1 = max(dot(n, -direction(l1dir.xyz)), 0.0) * l1col.rgb;
    c.rgb *= min(ambient.rgb + d0 + d1, 1.0) * light.w;
  } else if (lit) {
    float l = max(dot(normalize(v_normal), direction(light.xyz)), 0.0);
    c.rgb *= (0.55 + 0.45 * l) * light.w;
  }
  return vec4(c.rgb * tint.rgb, c.a);
}

float density(int i) {
  int k = clamp(i, 0, 31);
  return fogt[k >> 2][k & 3];
}

// The handheld's fog: the 15-bit depth of a near plane at 1 and a far one at
// 400, looked up in the 32-entry density table.
vec3 fogged(vec3 rgb) {
  if (fogp.w < 0.5) return rgb;
  float n = 1.0;
  float f = 400.0;
  float ndc = (f + n) / (f - n) - 2.0 * f * n / ((f - n) * max(v_vz, n));
  float d = clamp((ndc * 0.5 + 0.5) * 32767.0, 0.0, 32767.0);
  float x = (d - fogp.x) / fogp.y;
  float a;
  if (x <= 0.0) {
    a = density(0);
  } else if (x >= 31.0) {
    a = density(31);
  } else {
    int i = int(floor(x));
    a = mix(density(i), density(i + 1), fract(x));
  }
  if (fogp.z < 0.5) rgb = mix(rgb, fogcol.rgb, a);
  return rgb;
}

void main() {
  vec4 c = shade();
#if defined(OPAQUE) || defined(OPAQUE_FOG)
  if (c.a < 0.5) discard;
  c.a = 1.0;
#endif
#if defined(OPAQUE_FOG) || defined(BLEND_FOG)
  c.rgb = fogged(c.rgb);
#endif
  out_color = c;
}
#endif
#endif
