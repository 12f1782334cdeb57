#version 330 core
// Grey scale.
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
out vec4 fragColour;
void main() {
  vec4 t = texture(u_texture, v_uv);
  float g = dot(t.rgb, vec3(0.299, 0.587, 0.114));
  fragColour = vec4(vec3(g), t.a) * vec4(v_colour.rgb * v_colour.a, v_colour.a);
}
