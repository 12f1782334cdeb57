#version 330 core
// The ghost: the picture's shape in a pale blue glow that shimmers with Time; Intensity
// strengthens the glow and Alpha fades the whole ghost.
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform float u_scale;  // target pixels per layout unit: the pattern keeps its size at any resolution
uniform float Time;
uniform float Intensity;
uniform float Alpha;
out vec4 fragColour;
void main() {
  vec4 t = texture(u_texture, v_uv);
  float lum = t.a > 0.0 ? dot(t.rgb / t.a, vec3(0.299, 0.587, 0.114)) : 0.0;
  float shimmer = 0.75 + 0.25 * sin(Time * 3.0 + (gl_FragCoord.y / u_scale) * 0.05);
  vec3 ghost = mix(vec3(0.55, 0.75, 1.0), vec3(1.0), clamp(lum * 0.6 + Intensity * 0.2, 0.0, 1.0));
  float a = t.a * 0.65 * shimmer * clamp(Alpha, 0.0, 1.0) * v_colour.a;
  fragColour = vec4(ghost * v_colour.rgb * a, a);
}
