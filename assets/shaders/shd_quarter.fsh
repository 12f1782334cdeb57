#version 330 core
// A copy a quarter the size each way: every pixel is the mean of the 4 x 4 block of texels it
// covers, read as four filtered taps, each falling between four texels. One draw instead of two
// halvings, and no half-size copy to make and fill on the way.
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
out vec4 fragColour;
void main() {
  vec2 t = 1.0 / vec2(textureSize(u_texture, 0));
  vec4 c = texture(u_texture, v_uv - t) + texture(u_texture, v_uv + t) +
           texture(u_texture, v_uv + vec2(t.x, -t.y)) + texture(u_texture, v_uv + vec2(-t.x, t.y));
  fragColour = (c * 0.25) * vec4(v_colour.rgb * v_colour.a, v_colour.a);
}
