#version 330 core
// Lava look 1 without motion, for low-quality mode.
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform float u_scale;  // target pixels per layout unit: the pattern keeps its size at any resolution
out vec4 fragColour;
void main() {
  vec3 scene = texture(u_texture, v_uv).rgb;
  float band = 0.5 + 0.5 * sin((gl_FragCoord.x / u_scale) * 0.015);
  vec3 lava = mix(vec3(0.86, 0.16, 0.04), vec3(1.0, 0.86, 0.25), band * 0.5);
  vec3 c = mix(lava, scene * vec3(1.0, 0.86, 0.25), 0.2);
  float a = v_colour.a;
  fragColour = vec4(c * v_colour.rgb * a, a);
}
