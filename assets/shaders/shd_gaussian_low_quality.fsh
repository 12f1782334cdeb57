#version 330 core
// Nine taps at a fixed spread: a cheap blur for low-quality mode.
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform vec2 u_source_size;  // the texture's size in layout units, whatever its resolution
out vec4 fragColour;
void main() {
  vec2 px = 6.0 / max(u_source_size, vec2(1.0));
  vec4 c = texture(u_texture, v_uv) * 4.0;
  c += (texture(u_texture, v_uv + vec2(px.x, 0.0)) + texture(u_texture, v_uv - vec2(px.x, 0.0)) +
        texture(u_texture, v_uv + vec2(0.0, px.y)) + texture(u_texture, v_uv - vec2(0.0, px.y))) * 2.0;
  c += texture(u_texture, v_uv + px) + texture(u_texture, v_uv - px) + texture(u_texture, v_uv + vec2(px.x, -px.y)) +
       texture(u_texture, v_uv + vec2(-px.x, px.y));
  fragColour = (c / 16.0) * vec4(v_colour.rgb * v_colour.a, v_colour.a);
}
