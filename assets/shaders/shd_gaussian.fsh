#version 330 core
// A wide soft blur, one direction at a time: drawn across and then down, it is a Gaussian whose
// deviation is half the radius, cut off at the radius (size.z units of the frame). Taps sit at
// most a texel apart, so a coarse copy of the frame needs only a few of them.
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform vec3 size;       // frame width, frame height, blur radius (units)
uniform vec2 direction;  // (1, 0) across, (0, 1) down
out vec4 fragColour;
const int MAX_TAPS = 32;  // on each side of the centre
void main() {
  vec2 reach = direction * max(size.z, 1.0) / max(size.xy, vec2(1.0));
  vec2 texels = abs(reach) * vec2(textureSize(u_texture, 0));
  int n = clamp(int(ceil(max(texels.x, texels.y))), 1, MAX_TAPS);
  vec4 sum = texture(u_texture, v_uv);
  float total = 1.0;
  for (int i = 1; i <= n; ++i) {
    float t = float(i) / float(n);
    float w = exp(-2.0 * t * t);
    vec2 d = reach * t;
    sum += (texture(u_texture, v_uv + d) + texture(u_texture, v_uv - d)) * w;
    total += 2.0 * w;
  }
  fragColour = (sum / total) * vec4(v_colour.rgb * v_colour.a, v_colour.a);
}
