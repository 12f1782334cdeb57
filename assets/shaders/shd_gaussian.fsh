#version 330 core
// A wide soft blur, one direction at a time: drawn across and then down, it is a Gaussian whose
// deviation is half the radius, cut off at the radius (size.z units of the frame). Taps stand a
// texel apart and are read in pairs: one filtered read between two texels, at the point their
// weights balance, gives both at once. The loop has a fixed count so the compiler unrolls it: a
// loop whose length varies by pixel costs Mesa's software rasteriser far more than its reads.
// Up to a radius of 2 x PAIRS + 1 texels (the coarse copy the backdrop blurs needs no more) the
// taps stand a texel apart; a wider radius spreads them out.
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform vec3 size;       // frame width, frame height, blur radius (units)
uniform vec2 direction;  // (1, 0) across, (0, 1) down
out vec4 fragColour;
const int PAIRS = 2;
void main() {
  vec2 texels = vec2(textureSize(u_texture, 0));
  float radius = max(size.z, 1.0) * dot(abs(direction), texels / max(size.xy, vec2(1.0)));  // texels
  float spacing = max(1.0, radius / float(2 * PAIRS + 1));
  vec2 texel = direction * spacing / texels;
  float k = -2.0 / (radius * radius);
  vec4 sum = texture(u_texture, v_uv);
  float total = 1.0;
  for (int i = 0; i < PAIRS; ++i) {
    float a = float(2 * i + 1), b = a + 1.0;
    float wa = a * spacing <= radius ? exp(k * a * a * spacing * spacing) : 0.0;
    float wb = b * spacing <= radius ? exp(k * b * b * spacing * spacing) : 0.0;
    float w = wa + wb;
    vec2 d = texel * ((a * wa + b * wb) / max(w, 1e-6));
    sum += (texture(u_texture, v_uv + d) + texture(u_texture, v_uv - d)) * w;
    total += 2.0 * w;
  }
  fragColour = (sum / total) * vec4(v_colour.rgb * v_colour.a, v_colour.a);
}
