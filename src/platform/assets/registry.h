#pragma once
// Every picture, sprite font, skeleton, shader, sound and music track the game looks up by name.
//
// The manifest is a folder of JSON files (assets/manifest/*.json, copied to the build's asset
// folder). A file's name says what it holds: sprites*.json, fonts*.json, skeletons*.json,
// shaders*.json, sounds*.json / music*.json; entries of any other file are sorted by their
// name's prefix (spr_, shd_, snd_, mus_). File paths inside entries are relative to the asset
// root (the folder above manifest/).
//
//   sprites:   "spr_x": {"file": "sprites/spr_x.png", "width": 64, "height": 32,
//                        "xorig": 32, "yorig": 16, "frames": 4}
//              The file holds the frames side by side, left to right.
//   fonts:     "spr_font_x": {"glyphs": "0123456789", "separation": 2,
//                             "left": [..], "width": [..]}   (visible columns of each frame)
//   skeletons: "spr_character": {"picture": "spr_face",
//                                "animations": {"animation": {"frames": 103}, ...}}
//              ("frames" is a count of picture frames 0..n-1, or a list of picture frames)
//   shaders:   "shd_x": {"vertex": "shaders/sprite.vsh", "fragment": "shaders/shd_x.fsh",
//                        "uniforms": {"Time": 1, "size": 3}, "headless": {"fill": "#e65e1a"}}
//   sounds:    "snd_x": {"file": "sounds/snd_x.wav", "group": "sfx", "loop": false}
//   startup:   {"pictures": ["spr_a", "spr_b"]}   the pictures the first frames draw, slowest
//              to decode first: decoded ahead while the game starts (gfx/decoder.h)
//
// Sizes are data the headless build needs too (hit boxes, anchors), so nothing here touches
// pixels. A lookup that misses returns -1 (or null) and says so once per name on the error
// stream; it never throws.
#include <iosfwd>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace plat::assets {

struct SpriteInfo {
  std::string name;
  std::string file;  // relative to the asset root; may be empty (no pixels)
  int width = 0, height = 0;
  int xorig = 0, yorig = 0;
  int frames = 1;
  // Mostly clear space between the parts that show (a starburst's rays): the real renderer draws
  // it over those parts alone (platform/gfx/cover_fan.h), not as one quad.
  bool fan = false;
};

struct FontInfo {
  std::string sprite;  // the picture whose frames are the glyphs
  std::string glyphs;  // UTF-8 is not needed: one byte per glyph
  int separation = 0;
  std::vector<int> left, width;  // per frame: first visible column and visible width
};

struct Animation {
  std::string name;
  std::vector<int> frames;  // picture frame of each animation frame
};

struct SkeletonInfo {
  std::string name;
  std::string picture;
  std::vector<Animation> animations;
  const Animation* animation(std::string_view animName) const;
};

// How the headless renderer, which runs no shaders, draws in a shader's place (the manifest's
// "headless": {"fill": "#rrggbb"} paints the quad in one colour, "tint": "#rrggbb" multiplies
// it, "tintUniforms": [r, g, b] multiplies it by three uniforms, "alpha": 0.5 and
// "alphaUniform": "Alpha" scale its opacity). Without one, the quad is drawn plainly.
struct ShaderStandIn {
  int fill = -1, tint = -1;  // 24-bit colours, red in the low byte; -1: none
  std::vector<std::string> tintUniforms;
  double alpha = 1;
  std::string alphaUniform;
};

struct ShaderInfo {
  std::string name;
  std::string vertex, fragment;        // relative to the asset root
  std::map<std::string, int> uniforms;  // uniform name -> component count
  // The shader's opacity is the draw colour's whatever it samples ("covers": true), so an
  // opaque quad drawn through it may replace what is under it instead of blending over it.
  bool covers = false;
  ShaderStandIn headless;
};

struct SoundInfo {
  std::string name;
  std::string file;
  std::string group;
  bool loop = false;
};

class Registry {
 public:
  Registry();
  ~Registry();
  Registry(Registry&&) noexcept;
  Registry& operator=(Registry&&) noexcept;

  // Reads every *.json in manifestDir; the asset root is its parent unless given. Returns false
  // (and reports on the error stream) when the folder is missing or a file does not parse;
  // entries of the files that did parse are kept.
  bool loadDir(const std::string& manifestDir, const std::string& assetRoot = "");
  // Adds entries from one JSON text of the given kind ("sprites", "fonts", ...), for tests.
  bool loadText(const std::string& kind, const std::string& jsonText);

  // The registry of the built asset folder (TUMBLECREST_ASSET_DIR), falling back to the
  // source tree's manifest when the build has not made one.
  static Registry fromBuild();
  static std::string buildAssetDir();
  static std::string sourceAssetDir();

  std::string root() const { return root_; }
  // Absolute path of a file named in an entry.
  std::string path(const std::string& relative) const;

  // Indices are stable for a given manifest (entries sorted by name).
  int sprite(std::string_view name) const;
  int shader(std::string_view name) const;
  int skeleton(std::string_view name) const;
  int font(std::string_view pictureName) const;
  // Sounds and music: the entry, or null.
  const SoundInfo* sound(std::string_view name) const;

  // Lookups that do not report a miss.
  bool hasSprite(std::string_view name) const { return find(spriteIndex_, name) >= 0; }
  bool hasShader(std::string_view name) const { return find(shaderIndex_, name) >= 0; }
  bool hasSound(std::string_view name) const { return find(soundIndex_, name) >= 0; }
  bool has(std::string_view name) const;  // any kind

  // Range-checked: null for an index outside the table.
  const SpriteInfo* spriteInfo(int index) const;
  const ShaderInfo* shaderInfo(int index) const;
  const SkeletonInfo* skeletonInfo(int index) const;
  const FontInfo* fontInfo(int index) const;
  // The font entry made for a picture, or null.
  const FontInfo* fontForSprite(int spriteIndex) const;

  int spriteCount() const { return static_cast<int>(sprites_.size()); }
  int shaderCount() const { return static_cast<int>(shaders_.size()); }
  const std::vector<SpriteInfo>& sprites() const { return sprites_; }
  const std::vector<ShaderInfo>& shaders() const { return shaders_; }
  const std::vector<SoundInfo>& sounds() const { return sounds_; }
  const std::vector<SkeletonInfo>& skeletons() const { return skeletons_; }
  const std::vector<FontInfo>& fonts() const { return fonts_; }
  // The start-up list's pictures, in its order (a name the manifest lacks is reported and left
  // out).
  std::vector<int> startupPictures() const;

  // Where misses and load errors are reported (stderr by default).
  void setErrorStream(std::ostream* s) { err_ = s; }

 private:
  using Index = std::map<std::string, int, std::less<>>;
  static int find(const Index& idx, std::string_view name);
  int lookup(const Index& idx, std::string_view kind, std::string_view name) const;
  void reindex();
  void addEntries(const std::string& kind, const void* json);

  std::string root_;
  std::vector<SpriteInfo> sprites_;
  std::vector<ShaderInfo> shaders_;
  std::vector<SkeletonInfo> skeletons_;
  std::vector<FontInfo> fonts_;
  std::vector<SoundInfo> sounds_;
  std::vector<std::string> startup_;
  Index spriteIndex_, shaderIndex_, skeletonIndex_, fontIndex_, soundIndex_;
  std::map<int, int> fontBySprite_;
  std::ostream* err_;
  mutable std::set<std::string, std::less<>> reported_;
  mutable std::mutex reportMutex_;
};

}  // namespace plat::assets
