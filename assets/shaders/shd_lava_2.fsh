#version 330 core
// Lava look 2: Dark magma with glowing veins. The band of the frame under the lava's surface is redrawn through
// this shader: the scene wobbles with Time and sinks into the lava's colour; Depth is 1 for a
// shallow band (the scene shows through) and falls as the lava fills the view.
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform float u_scale;  // target pixels per layout unit: the pattern keeps its size at any resolution
uniform float Time;
uniform float Depth;
out vec4 fragColour;
void main() {
  vec2 fc = gl_FragCoord.xy / u_scale;
  vec2 wobble = vec2(sin(fc.y * 0.03 + Time * 2.0), cos(fc.x * 0.02 + Time)) * 0.004;
  vec3 scene = texture(u_texture, v_uv + wobble).rgb;
  float waves = 0.5 + 0.5 * sin(fc.x * 0.015 + Time + sin(fc.y * 0.02 - Time * 2.0) * 2.0);
  float s = max(0.0, sin(fc.x * 0.05 + sin(fc.y * 0.03 + Time) * 3.0));
  float s2 = s * s, s4 = s2 * s2;
  float veins = s4 * s4;  // s to the eighth power, by squaring: pow would take a log and an exp
  vec3 lava = mix(vec3(0.35, 0.04, 0.05), vec3(1.0, 0.55, 0.1), waves * 0.45 + veins * 0.55);
  float show = clamp(Depth, 0.0, 1.0) * 0.35;
  vec3 c = mix(lava, scene * vec3(1.0, 0.55, 0.1), show);
  float a = v_colour.a;
  fragColour = vec4(c * v_colour.rgb * a, a);
}
