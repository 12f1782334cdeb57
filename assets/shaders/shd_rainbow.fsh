#version 330 core
// The rainbow roll: the picture tinted toward the colour (rr, gg, bb) that the roll cycles.
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform float rr;
uniform float gg;
uniform float bb;
out vec4 fragColour;
void main() {
  vec4 t = texture(u_texture, v_uv);
  vec3 base = t.a > 0.0 ? t.rgb / t.a : vec3(0.0);
  vec3 tint = vec3(rr, gg, bb);
  vec3 c = mix(base, tint * (0.45 + 0.55 * dot(base, vec3(0.333))), 0.65);
  float a = t.a * v_colour.a;
  fragColour = vec4(c * v_colour.rgb * a, a);
}
