// The asset manifest: lookups, reporting of misses, and a check that every picture and
// shader the game's code names exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "platform/assets/registry.h"
#include "support/prerequisite.h"

using plat::assets::Registry;
namespace fs = std::filesystem;

namespace {

Registry manifest() {
  Registry r;
  std::ostringstream err;
  r.setErrorStream(&err);
  EXPECT_TRUE(r.loadDir(Registry::sourceAssetDir() + "/manifest")) << err.str();
  r.setErrorStream(&std::cerr);
  return r;
}

TEST(Registry, MissingNamesReturnMinusOneAndAreReportedOnce) {
  Registry r;
  std::ostringstream err;
  r.setErrorStream(&err);
  ASSERT_TRUE(r.loadText("sprites", R"({"spr_a": {"width": 10, "height": 20, "xorig": 5, "yorig": 6, "frames": 3}})"));
  ASSERT_TRUE(r.loadText("sounds", R"({"snd_x": {"file": "sounds/snd_x.wav", "group": "sfx"},
                                       "mus_y": {"file": "music/mus_y.ogg", "group": "music", "loop": true}})"));
  int a = r.sprite("spr_a");
  ASSERT_GE(a, 0);
  EXPECT_EQ(r.spriteInfo(a)->frames, 3);
  EXPECT_EQ(r.spriteInfo(a)->yorig, 6);
  EXPECT_EQ(r.sprite("spr_nope"), -1);
  EXPECT_EQ(r.sprite("spr_nope"), -1);
  EXPECT_EQ(r.shader("shd_nope"), -1);
  EXPECT_EQ(r.sound("snd_nope"), nullptr);
  std::string log = err.str();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
  EXPECT_NE(log.find("spr_nope"), std::string::npos);
  EXPECT_EQ(r.spriteInfo(-1), nullptr);
  EXPECT_EQ(r.spriteInfo(1000), nullptr);
  const auto* m = r.sound("mus_y");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->loop);
  EXPECT_EQ(m->group, "music");
  EXPECT_FALSE(r.sound("snd_x")->loop);
  // Broken text is refused, and what loaded before stays.
  EXPECT_FALSE(r.loadText("sprites", "{ not json"));
  EXPECT_GE(r.sprite("spr_a"), 0);
  EXPECT_FALSE(r.loadDir("/no/such/folder"));
}

TEST(Registry, APictureIsDrawnAsAFanOnlyWhenTheManifestSaysSo) {
  Registry r;
  ASSERT_TRUE(r.loadText("sprites", R"({"spr_rays": {"width": 9, "height": 9, "fan": true},
                                        "spr_plain": {"width": 9, "height": 9},
                                        "spr_odd": {"width": 9, "height": 9, "fan": "yes"}})"));
  EXPECT_TRUE(r.spriteInfo(r.sprite("spr_rays"))->fan);
  EXPECT_FALSE(r.spriteInfo(r.sprite("spr_plain"))->fan);
  EXPECT_FALSE(r.spriteInfo(r.sprite("spr_odd"))->fan);
  // The level-up's and the belt-up's starburst is one.
  Registry shipped;
  ASSERT_TRUE(shipped.loadDir(Registry::sourceAssetDir() + "/manifest"));
  const int burst = shipped.sprite("spr_beltup_starburst");
  ASSERT_GE(burst, 0);
  EXPECT_TRUE(shipped.spriteInfo(burst)->fan);
}

TEST(Registry, TheStartUpListKeepsItsOrderAndNamesOnlyPicturesThatExist) {
  Registry r;
  std::ostringstream err;
  r.setErrorStream(&err);
  ASSERT_TRUE(r.loadText("sprites", R"({"spr_a": {"width": 1, "height": 1}, "spr_b": {"width": 1, "height": 1}})"));
  ASSERT_TRUE(r.loadText("startup", R"({"pictures": ["spr_b", "spr_gone", "spr_a", 7]})"));
  EXPECT_EQ(r.startupPictures(), (std::vector<int>{r.sprite("spr_b"), r.sprite("spr_a")}));
  EXPECT_NE(err.str().find("spr_gone"), std::string::npos);
  // The shipped list: every name is a picture of the manifest.
  Registry shipped;
  std::ostringstream shippedErr;
  shipped.setErrorStream(&shippedErr);
  ASSERT_TRUE(shipped.loadDir(Registry::sourceAssetDir() + "/manifest"));
  EXPECT_GT(shipped.startupPictures().size(), 10u);
  EXPECT_EQ(shippedErr.str(), "");
}

TEST(Registry, TheShippedManifestIsCompleteAndConsistent) {
  Registry r = manifest();
  ASSERT_GT(r.spriteCount(), 200);
  for (const auto& s : r.sprites()) {
    EXPECT_GT(s.width, 0) << s.name;
    EXPECT_GT(s.height, 0) << s.name;
    EXPECT_GE(s.frames, 1) << s.name;
    EXPECT_EQ(s.file, "sprites/" + s.name + ".png") << s.name;
  }
  // The outfit families the lookups of the outfit drawing index.
  for (int i = 0; i < 17; ++i) EXPECT_TRUE(r.hasSprite("spr_clothes_" + std::to_string(i))) << i;
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(r.hasSprite("spr_mask_" + std::to_string(i))) << i;
  for (int i = 0; i < 21; ++i) EXPECT_TRUE(r.hasSprite("spr_belt_" + std::to_string(i))) << i;
  for (int i = 1; i <= 13; ++i) EXPECT_TRUE(r.hasSprite("spr_loading_tip_" + std::to_string(i))) << i;
  for (int i : {1, 25, 99, 100, 101, 102, 103, 104}) EXPECT_TRUE(r.hasSprite("spr_loading_text_" + std::to_string(i))) << i;
  for (int i = 1; i <= 3; ++i) {
    auto* n = r.shaderInfo(r.shader("shd_lava_" + std::to_string(i)));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->uniforms.count("Time") + n->uniforms.count("Depth"), 2u);
    auto* low = r.shaderInfo(r.shader("shd_lava_" + std::to_string(i) + "_low"));
    ASSERT_NE(low, nullptr);
    EXPECT_TRUE(low->uniforms.empty());
  }
  EXPECT_EQ(r.shaderInfo(r.shader("shd_gaussian"))->uniforms.at("size"), 3);
  for (const auto& s : r.shaders()) {
    EXPECT_TRUE(fs::exists(r.path(s.vertex))) << s.name;
    EXPECT_TRUE(fs::exists(r.path(s.fragment))) << s.name;
  }
  // Sprite fonts: one frame per glyph of the order the game gives.
  for (const auto& f : r.fonts()) {
    int spr = r.sprite(f.sprite);
    ASSERT_GE(spr, 0) << f.sprite;
    EXPECT_EQ(static_cast<int>(f.glyphs.size()), r.spriteInfo(spr)->frames) << f.sprite;
    EXPECT_EQ(f.width.size(), f.glyphs.size()) << f.sprite;
  }
  EXPECT_EQ(r.fontInfo(r.font("spr_font_outline"))->glyphs, "7984352610 ABEFCIJHLDNOPMGKXZQRUWYVTS:!-");
  // The body's animations reach the frames its playback holds on, within the face's frames.
  const auto* skel = r.skeletonInfo(r.skeleton("spr_character"));
  ASSERT_NE(skel, nullptr);
  int faceFrames = r.spriteInfo(r.sprite(skel->picture))->frames;
  for (auto [name, last] : {std::pair{"animation", 102}, {"animation2", 100}, {"animation3", 51}}) {
    const auto* a = skel->animation(name);
    ASSERT_NE(a, nullptr) << name;
    EXPECT_GT(static_cast<int>(a->frames.size()), last) << name;
    for (int f : a->frames) EXPECT_LT(f, faceFrames);
  }
}

TEST(Registry, TheOutfitPicturesHonourTheCharacterAnchors) {
  Registry r = manifest();
  const auto* body = r.spriteInfo(r.sprite("spr_character"));
  ASSERT_NE(body, nullptr);
  // The composed picture is a 700 x 900 canvas with the body's origin at its centre.
  EXPECT_LE(body->xorig, 350);
  EXPECT_LE(body->width - body->xorig, 350);
  EXPECT_LE(body->yorig, 450);
  EXPECT_LE(body->height - body->yorig, 450);
  for (const auto& s : r.sprites()) {
    if (s.name.rfind("spr_clothes_", 0) == 0) {
      // Placed with its origin on the body's bottom edge: the origin is its own bottom centre,
      // and the store shows its left 600 px.
      EXPECT_EQ(s.yorig, s.height) << s.name;
      EXPECT_EQ(s.xorig, s.width / 2) << s.name;
      EXPECT_LE(s.width, 600) << s.name;
    }
    if (s.name.rfind("spr_belt_", 0) == 0) {
      EXPECT_EQ(s.xorig, 0) << s.name;  // placed on the body's left edge
      EXPECT_LE(s.width, 520) << s.name;
    }
    if (s.name.rfind("spr_mask_", 0) == 0) {
      EXPECT_LE(s.width, 520) << s.name;
    }
  }
}

// Every string literal "spr_..." or "shd_..." in the game's source must name an asset; a
// literal ending in "_" is a family prefix that needs at least one member.
TEST(Registry, EveryAssetNameInTheSourceExists) {
  Registry r = manifest();
  std::regex lit("\"((spr|shd)_[A-Za-z0-9_]*)\"");
  std::set<std::string> missing;
  int seen = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(TUMBLECREST_SOURCE_DIR) / "src")) {
    if (!e.is_regular_file()) continue;
    auto ext = e.path().extension();
    if (ext != ".cpp" && ext != ".h" && ext != ".hpp") continue;
    std::ifstream in(e.path());
    // Whole-line comments (documentation examples) are not lookups.
    std::string text, line;
    while (std::getline(in, line)) {
      auto first = line.find_first_not_of(" \t");
      if (first != std::string::npos && line.compare(first, 2, "//") == 0) continue;
      text += line + "\n";
    }
    for (std::sregex_iterator it(text.begin(), text.end(), lit), end; it != end; ++it) {
      std::string name = (*it)[1];
      ++seen;
      bool ok = false;
      if (name.back() == '_') {
        for (const auto& s : r.sprites()) ok = ok || s.name.rfind(name, 0) == 0;
        for (const auto& s : r.shaders()) ok = ok || s.name.rfind(name, 0) == 0;
      } else {
        ok = r.hasSprite(name) || r.hasShader(name);
      }
      if (!ok) missing.insert(name + " (" + fs::relative(e.path(), TUMBLECREST_SOURCE_DIR).string() + ")");
    }
  }
  std::string list;
  for (const auto& m : missing) list += "\n  " + m;
  EXPECT_TRUE(missing.empty()) << "names the manifest lacks:" << list;
  RecordProperty("names_checked", seen);
}

TEST(Registry, TheBuiltAssetsHaveEveryPicture) {
  std::string built = Registry::buildAssetDir();
  if (!fs::is_directory(built + "/sprites")) MISSING_PREREQUISITE() << "assets not built (make art_assets)";
  Registry r = Registry::fromBuild();
  for (const auto& s : r.sprites()) EXPECT_TRUE(fs::exists(r.path(s.file))) << s.name;
  // The measured glyph extents of the build win over the kept copy.
  const auto* f = r.fontInfo(r.font("spr_font_style_letter"));
  ASSERT_NE(f, nullptr);
  for (int w : f->width) EXPECT_GT(w, 0);
}

}  // namespace
