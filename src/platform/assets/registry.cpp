/*
 * Turns JSON manifest text into tables of sprites, shaders, skeletons, fonts and sounds, and
 * answers lookups by name. Each load parses its text, hands the document to addEntries to be
 * sorted into the tables by kind, and then calls reindex, which sorts the tables by name and
 * rebuilds the name-to-position maps. The lookups read those maps, so a change to a table is not
 * usable until reindex has run. A later load can shift positions, so indices and entry pointers
 * taken before it must be fetched again. Misses go through lookup, which reports a given kind and
 * name once.
 */
#include "platform/assets/registry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/json_read.h"

namespace plat::assets {

namespace fs = std::filesystem;
using nlohmann::json;

const Animation* SkeletonInfo::animation(std::string_view animName) const {
  for (const auto& a : animations)
    if (a.name == animName) return &a;
  return nullptr;
}

Registry::Registry() : err_(&std::cerr) {}
Registry::~Registry() = default;
// Starts from default members and lets the assignment below fill them, including err_, which has
// no initialiser of its own.
Registry::Registry(Registry&& o) noexcept { *this = std::move(o); }
// Written by hand because the mutex cannot be moved: the target keeps its own. The set of reported
// names starts empty, and the index maps are rebuilt from the moved tables rather than moved.
Registry& Registry::operator=(Registry&& o) noexcept {
  if (this == &o) return *this;
  root_ = std::move(o.root_);
  sprites_ = std::move(o.sprites_);
  shaders_ = std::move(o.shaders_);
  skeletons_ = std::move(o.skeletons_);
  fonts_ = std::move(o.fonts_);
  sounds_ = std::move(o.sounds_);
  startup_ = std::move(o.startup_);
  err_ = o.err_;
  reported_.clear();
  reindex();
  return *this;
}

std::string Registry::buildAssetDir() {
#ifdef TUMBLECREST_ASSET_DIR
  return TUMBLECREST_ASSET_DIR;
#else
  return "assets";
#endif
}

std::string Registry::sourceAssetDir() {
#ifdef TUMBLECREST_SOURCE_DIR
  return std::string(TUMBLECREST_SOURCE_DIR) + "/assets";
#else
  return "assets";
#endif
}

// The result of loadDir is not passed on, so after a failed load the caller gets a registry
// holding whatever did parse, possibly nothing.
Registry Registry::fromBuild() {
  Registry r;
  std::string built = buildAssetDir();
  if (fs::is_directory(built + "/manifest"))
    r.loadDir(built + "/manifest", built);
  else
    r.loadDir(sourceAssetDir() + "/manifest", sourceAssetDir());
  return r;
}

std::string Registry::path(const std::string& relative) const {
  // An entry without a file stays without one; joining it would yield the root folder itself.
  if (relative.empty()) return {};
  if (!relative.empty() && relative[0] == '/') return relative;
  return root_.empty() ? relative : root_ + "/" + relative;
}

namespace {

// Matches on the start of the stem, so "sprites_ui" counts as sprites, and music files share the
// sounds table. An empty result makes addEntries decide entry by entry from the names.
std::string kindOfFile(const std::string& stem) {
  for (const char* k : {"sprites", "fonts", "skeletons", "shaders", "sounds", "music", "startup"})
    if (stem.rfind(k, 0) == 0) return std::string(k) == "music" ? "sounds" : k;
  return "";
}

// Fonts and skeletons have no prefix here, so they can only come from files or texts of their own
// kind. An entry with none of these prefixes gets an empty kind and is skipped by addEntries.
std::string kindOfName(const std::string& name) {
  if (name.rfind("spr_", 0) == 0) return "sprites";
  if (name.rfind("shd_", 0) == 0) return "shaders";
  if (name.rfind("snd_", 0) == 0 || name.rfind("mus_", 0) == 0) return "sounds";
  return "";
}

// Reads through double, so 12.7 is accepted and truncated to 12.
int intOr(const json& j, const char* key, int fallback) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return fallback;
  return static_cast<int>(it->get<double>());
}

std::string strOr(const json& j, const char* key, const std::string& fallback = "") {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return fallback;
  return it->get<std::string>();
}

// "#rrggbb" as a 24-bit colour with red in the low byte; -1 when absent or malformed.
int colourOr(const json& j, const char* key) {
  const std::string t = strOr(j, key);
  if (t.size() != 7 || t[0] != '#') return -1;
  unsigned v = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    const char c = t[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return -1;
    v = v * 16 + static_cast<unsigned>(d);
  }
  // Swaps the outer bytes and leaves green in place: "#e65e1a" is read as 0xE65E1A and returned as
  // 0x1A5EE6.
  return static_cast<int>(((v >> 16) & 255) | (v & 0xFF00) | ((v & 255) << 16));
}

std::vector<int> intList(const json& j, const char* key) {
  std::vector<int> out;
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return out;
  // An item that is not a number becomes 0 instead of being dropped, so the later items keep their
  // frame positions.
  for (const auto& v : *it) out.push_back(v.is_number() ? static_cast<int>(v.get<double>()) : 0);
  return out;
}

// Keeps names unique within a table, the last definition winning. The index maps hold one position
// per name, so a second entry of the same name could not be told apart.
template <class T>
void upsert(std::vector<T>& v, T item) {
  for (auto& e : v)
    if (e.name == item.name) {
      e = std::move(item);
      return;
    }
  v.push_back(std::move(item));
}

}  // namespace

// The pointer must be the address of a json value. Entries are added without reindexing, so the
// caller has to call reindex afterwards; loadDir does so once for all its files.
void Registry::addEntries(const std::string& fileKind, const void* p) {
  const json& doc = *static_cast<const json*>(p);
  if (!doc.is_object()) return;
  if (fileKind == "startup") {
    // Names are appended as they come, across files too, and are resolved only when
    // startupPictures is called, so the sprites may be loaded later than this list.
    if (auto l = doc.find("pictures"); l != doc.end() && l->is_array())
      for (const auto& n : *l)
        if (n.is_string()) startup_.push_back(n.get<std::string>());
    return;
  }
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& name = it.key();
    const json& e = it.value();
    if (!e.is_object()) continue;
    std::string kind = fileKind.empty() ? kindOfName(name) : fileKind;
    if (kind == "sprites") {
      SpriteInfo s;
      s.name = name;
      s.file = strOr(e, "file");
      s.width = std::max(0, intOr(e, "width", 0));
      s.height = std::max(0, intOr(e, "height", 0));
      s.xorig = intOr(e, "xorig", 0);
      s.yorig = intOr(e, "yorig", 0);
      // At least one frame, whatever the manifest says, so a zero or negative count never reaches
      // users of the entry.
      s.frames = std::max(1, intOr(e, "frames", 1));
      if (auto f = e.find("fan"); f != e.end() && f->is_boolean()) s.fan = f->get<bool>();
      upsert(sprites_, std::move(s));
    } else if (kind == "shaders") {
      ShaderInfo s;
      s.name = name;
      s.vertex = strOr(e, "vertex", "shaders/sprite.vsh");
      s.fragment = strOr(e, "fragment");
      if (auto c = e.find("covers"); c != e.end() && c->is_boolean()) s.covers = c->get<bool>();
      if (auto u = e.find("uniforms"); u != e.end() && u->is_object())
        for (auto ui = u->begin(); ui != u->end(); ++ui)
          s.uniforms[ui.key()] = ui.value().is_number() ? static_cast<int>(ui.value().get<double>()) : 1;
      if (auto h = e.find("headless"); h != e.end() && h->is_object()) {
        s.headless.fill = colourOr(*h, "fill");
        s.headless.tint = colourOr(*h, "tint");
        if (auto a = h->find("alpha"); a != h->end() && a->is_number()) s.headless.alpha = a->get<double>();
        s.headless.alphaUniform = strOr(*h, "alphaUniform");
        if (auto t = h->find("tintUniforms"); t != h->end() && t->is_array() && t->size() == 3)
          for (const auto& u : *t)
            if (u.is_string()) s.headless.tintUniforms.push_back(u.get<std::string>());
      }
      upsert(shaders_, std::move(s));
    } else if (kind == "sounds") {
      SoundInfo s;
      s.name = name;
      s.file = strOr(e, "file");
      // Without a group of its own, a sound is placed by prefix: "mus_" names go to "music", all
      // others to "sfx".
      s.group = strOr(e, "group", name.rfind("mus_", 0) == 0 ? "music" : "sfx");
      auto l = e.find("loop");
      s.loop = l != e.end() && l->is_boolean() && l->get<bool>();
      upsert(sounds_, std::move(s));
    } else if (kind == "fonts") {
      FontInfo f;
      f.sprite = name;
      f.glyphs = strOr(e, "glyphs");
      f.separation = intOr(e, "separation", 0);
      f.left = intList(e, "left");
      f.width = intList(e, "width");
      // Does what upsert does, but by picture name, since FontInfo has no name field.
      bool replaced = false;
      for (auto& old : fonts_)
        if (old.sprite == f.sprite) {
          old = f;
          replaced = true;
        }
      if (!replaced) fonts_.push_back(std::move(f));
    } else if (kind == "skeletons") {
      SkeletonInfo s;
      s.name = name;
      s.picture = strOr(e, "picture");
      if (auto a = e.find("animations"); a != e.end() && a->is_object()) {
        for (auto ai = a->begin(); ai != a->end(); ++ai) {
          Animation an;
          an.name = ai.key();
          // Accepts both {"frames": ...} and the bare value. An object without "frames" gives a
          // null value here, and the animation is kept with no frames.
          const json& fr = ai.value().is_object() ? ai.value().value("frames", json()) : ai.value();
          if (fr.is_number()) {
            // A count stands for consecutive frames: 103 gives 0 to 102. A list is taken in its
            // order, so it may repeat or skip frames.
            int n = std::max(0, static_cast<int>(fr.get<double>()));
            for (int i = 0; i < n; ++i) an.frames.push_back(i);
          } else if (fr.is_array()) {
            for (const auto& v : fr) an.frames.push_back(v.is_number() ? static_cast<int>(v.get<double>()) : 0);
          }
          s.animations.push_back(std::move(an));
        }
      }
      upsert(skeletons_, std::move(s));
    }
  }
}

// Leaves the asset root alone. Text that does not parse changes nothing in the tables.
bool Registry::loadText(const std::string& kind, const std::string& jsonText) {
  json doc = plat::readJson(jsonText).value;
  if (doc.is_discarded()) {
    if (err_) *err_ << "assets: manifest text of kind " << kind << " does not parse\n";
    return false;
  }
  addEntries(kind, &doc);
  reindex();
  return true;
}

bool Registry::loadDir(const std::string& manifestDir, const std::string& assetRoot) {
  std::error_code ec;
  if (!fs::is_directory(manifestDir, ec)) {
    if (err_) *err_ << "assets: no manifest folder " << manifestDir << "\n";
    return false;
  }
  // Without a given root, "assets/manifest" yields "assets".
  root_ = assetRoot.empty() ? fs::path(manifestDir).parent_path().string() : assetRoot;
  std::vector<fs::path> files;
  for (const auto& de : fs::directory_iterator(manifestDir, ec))
    if (de.is_regular_file() && de.path().extension() == ".json") files.push_back(de.path());
  // Directory order is unspecified, and a later file replaces entries of the same name. Sorting
  // makes the winner predictable: music.json is read before sounds.json, so the latter's entry
  // stays.
  std::sort(files.begin(), files.end());
  bool ok = true;
  for (const auto& f : files) {
    std::ifstream in(f);
    std::stringstream ss;
    ss << in.rdbuf();
    json doc = plat::readJson(ss.str()).value;
    if (doc.is_discarded()) {
      if (err_) *err_ << "assets: " << f.string() << " does not parse\n";
      ok = false;
      continue;
    }
    addEntries(kindOfFile(f.stem().string()), &doc);
  }
  reindex();
  return ok;
}

// Sorting has to come first, as the maps store positions in the sorted tables. Fonts are handled
// last because linking them to pictures needs the finished sprite index.
void Registry::reindex() {
  auto byName = [](const auto& a, const auto& b) { return a.name < b.name; };
  std::sort(sprites_.begin(), sprites_.end(), byName);
  std::sort(shaders_.begin(), shaders_.end(), byName);
  std::sort(skeletons_.begin(), skeletons_.end(), byName);
  std::sort(sounds_.begin(), sounds_.end(), byName);
  std::sort(fonts_.begin(), fonts_.end(), [](const FontInfo& a, const FontInfo& b) { return a.sprite < b.sprite; });
  spriteIndex_.clear();
  shaderIndex_.clear();
  skeletonIndex_.clear();
  fontIndex_.clear();
  soundIndex_.clear();
  fontBySprite_.clear();
  for (int i = 0; i < static_cast<int>(sprites_.size()); ++i) spriteIndex_[sprites_[i].name] = i;
  for (int i = 0; i < static_cast<int>(shaders_.size()); ++i) shaderIndex_[shaders_[i].name] = i;
  for (int i = 0; i < static_cast<int>(skeletons_.size()); ++i) skeletonIndex_[skeletons_[i].name] = i;
  for (int i = 0; i < static_cast<int>(sounds_.size()); ++i) soundIndex_[sounds_[i].name] = i;
  for (int i = 0; i < static_cast<int>(fonts_.size()); ++i) {
    fontIndex_[fonts_[i].sprite] = i;
    // Uses the silent find, so a font whose picture is not in the manifest is left unlinked
    // without a report.
    int s = find(spriteIndex_, fonts_[i].sprite);
    if (s >= 0) fontBySprite_[s] = i;
  }
}

int Registry::find(const Index& idx, std::string_view name) {
  auto it = idx.find(name);
  return it == idx.end() ? -1 : it->second;
}

// Only a miss takes the lock, which guards both the set of reported names and the write to the
// stream.
int Registry::lookup(const Index& idx, std::string_view kind, std::string_view name) const {
  int i = find(idx, name);
  if (i < 0) {
    std::lock_guard<std::mutex> lock(reportMutex_);
    std::string key = std::string(kind) + ":" + std::string(name);
    // The name is inserted before the stream is tested, so a miss that happens while the stream is
    // null is not reported later either.
    if (reported_.insert(key).second && err_)
      *err_ << "assets: no " << kind << " named \"" << name << "\"\n";
  }
  return i;
}

int Registry::sprite(std::string_view name) const { return lookup(spriteIndex_, "picture", name); }

// Keeps the list's order and repeats; names are resolved through sprite, which reports the unknown
// ones.
std::vector<int> Registry::startupPictures() const {
  std::vector<int> out;
  for (const auto& n : startup_)
    if (const int i = sprite(n); i >= 0) out.push_back(i);
  return out;
}
int Registry::shader(std::string_view name) const { return lookup(shaderIndex_, "shader", name); }
int Registry::skeleton(std::string_view name) const { return lookup(skeletonIndex_, "skeleton", name); }
// Takes a picture's name but returns a position in the font table, which is not interchangeable
// with that picture's sprite index.
int Registry::font(std::string_view name) const { return lookup(fontIndex_, "font", name); }
const SoundInfo* Registry::sound(std::string_view name) const {
  int i = lookup(soundIndex_, "sound", name);
  return i < 0 ? nullptr : &sounds_[i];
}

bool Registry::has(std::string_view name) const {
  return find(spriteIndex_, name) >= 0 || find(shaderIndex_, name) >= 0 || find(soundIndex_, name) >= 0 ||
         find(skeletonIndex_, name) >= 0 || find(fontIndex_, name) >= 0;
}

// Tolerates the -1 of a missed lookup, so the result of sprite or shader can go straight into
// spriteInfo or shaderInfo and comes out as null.
template <class V>
static auto* at(const V& v, int i) {
  return (i < 0 || i >= static_cast<int>(v.size())) ? nullptr : &v[static_cast<std::size_t>(i)];
}

const SpriteInfo* Registry::spriteInfo(int i) const { return at(sprites_, i); }
const ShaderInfo* Registry::shaderInfo(int i) const { return at(shaders_, i); }
const SkeletonInfo* Registry::skeletonInfo(int i) const { return at(skeletons_, i); }
const FontInfo* Registry::fontInfo(int i) const { return at(fonts_, i); }
// Takes a sprite index, not a font index. An index of -1 is never a key in the map, so it gives
// null.
const FontInfo* Registry::fontForSprite(int s) const {
  auto it = fontBySprite_.find(s);
  return it == fontBySprite_.end() ? nullptr : &fonts_[static_cast<std::size_t>(it->second)];
}

}  // namespace plat::assets
