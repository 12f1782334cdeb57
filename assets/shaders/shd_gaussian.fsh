#version 330 core
// A wide soft blur in one pass: a golden-angle spiral of taps out to size.z pixels.
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform vec3 size;  // frame width, frame height, blur radius in pixels
out vec4 fragColour;
void main() {
  vec2 px = 1.0 / max(size.xy, vec2(1.0));
  float radius = max(size.z, 1.0);
  vec4 sum = texture(u_texture, v_uv);
  float wsum = 1.0;
  const int TAPS = 40;
  for (int i = 1; i < TAPS; ++i) {
    float r = sqrt(float(i) / float(TAPS)) * radius;
    float a = float(i) * 2.39996323;
    float w = exp(-2.0 * r * r / (radius * radius));
    sum += texture(u_texture, v_uv + vec2(cos(a), sin(a)) * r * px) * w;
    wsum += w;
  }
  vec4 c = sum / wsum;
  fragColour = c * vec4(v_colour.rgb * v_colour.a, v_colour.a);
}
