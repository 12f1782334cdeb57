#version 330 core
// A wide soft blur in one pass: a golden-angle spiral of taps out to size.z pixels.
// Each tap is a direction scaled by sqrt(i / 40) with the weight exp(-2 i / 40): both depend
// on nothing but the tap, so they are worked out once here instead of per pixel.
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform vec3 size;  // frame width, frame height, blur radius in pixels
out vec4 fragColour;
const int TAPS = 39;
const vec3 TAP[TAPS] = vec3[](
    vec3(-0.1165883, 0.1068044, 0.9512294),
    vec3(0.0195490, -0.2227506, 0.9048374),
    vec3(0.1666278, 0.2173365, 0.8607080),
    vec3(-0.3113937, -0.0550812, 0.8187308),
    vec3(0.2983125, -0.1897620, 0.7788008),
    vec3(-0.1005443, 0.3740198, 0.7408182),
    vec3(-0.1928112, -0.3712463, 0.7046881),
    vec3(0.4200773, 0.1534115, 0.6703200),
    vec3(-0.4384556, 0.1809881, 0.6376282),
    vec3(0.2119230, -0.4528671, 0.6065307),
    vec3(0.1569458, 0.5003679, 0.5769498),
    vec3(-0.4738957, -0.2746322, 0.5488116),
    vec3(0.5567909, -0.1224089, 0.5220458),
    vec3(-0.3402512, 0.4839723, 0.4965853),
    vec3(-0.0786964, -0.6072947, 0.4723666),
    vec3(0.4836065, 0.4075841, 0.4493290),
    vec3(-0.6513635, 0.0269359, 0.4274149),
    vec3(0.4754972, -0.4731832, 0.4065697),
    vec3(-0.0318353, 0.6884668, 0.3867410),
    vec3(-0.4530498, -0.5429051, 0.3678794),
    vec3(0.7180980, 0.0966191, 0.3499377),
    vec3(-0.6087648, 0.4235627, 0.3328711),
    vec3(0.1664300, -0.7397980, 0.3166368),
    vec3(0.3851146, 0.6720764, 0.3011942),
    vec3(-0.7531698, -0.2402817, 0.2865048),
    vec3(0.7318846, -0.3381492, 0.2725318),
    vec3(-0.3171816, 0.7578891, 0.2592403),
    vec3(-0.2831695, -0.7872833, 0.2465970),
    vec3(0.7537116, 0.3961297, 0.2345703),
    vec3(-0.8374206, 0.2207414, 0.2231302),
    vec3(0.4761216, -0.7404784, 0.2122480),
    vec3(0.1514946, 0.8815040, 0.2018965),
    vec3(-0.7181192, -0.5561518, 0.1920499),
    vec3(0.9188066, -0.0761212, 0.1826835),
    vec3(-0.6352206, 0.6866548, 0.1737739),
    vec3(0.0046279, -0.9486720, 0.1652989),
    vec3(0.6461985, 0.7123395, 0.1572372),
    vec3(-0.9705202, -0.0899476, 0.1495686),
    vec3(0.7865394, -0.5969554, 0.1422741));
const float WEIGHTS = 17.7292293;  // 1 for the centre plus every tap's weight
void main() {
  vec2 reach = max(size.z, 1.0) / max(size.xy, vec2(1.0));
  vec4 sum = texture(u_texture, v_uv);
  for (int i = 0; i < TAPS; ++i) sum += texture(u_texture, v_uv + TAP[i].xy * reach) * TAP[i].z;
  vec4 c = sum / WEIGHTS;
  fragColour = c * vec4(v_colour.rgb * v_colour.a, v_colour.a);
}
