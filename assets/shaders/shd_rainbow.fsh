#version 330 core
// The rainbow roll: the picture tinted by hues that run across it with Time.
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform float Time;
out vec4 fragColour;
vec3 hue(float h) {
  vec3 k = clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
  return k;
}
void main() {
  vec4 t = texture(u_texture, v_uv);
  vec3 base = t.a > 0.0 ? t.rgb / t.a : vec3(0.0);
  vec3 rb = hue(fract(Time * 0.5 + (gl_FragCoord.x + gl_FragCoord.y) * 0.004));
  vec3 c = mix(base, rb * (0.5 + 0.5 * dot(base, vec3(0.333))), 0.6);
  float a = t.a * v_colour.a;
  fragColour = vec4(c * v_colour.rgb * a, a);
}
