// What the low-quality mode changes, rule by rule, in both qualities: the recorded draw calls,
// the particles and the instances each rule acts on.
#include <functional>
#include <string>

#include "controller/backdrop.h"
#include "controller/sky.h"
#include "controller/world_links.h"
#include "fixture.h"
#include "platform/gfx/particles.h"
#include "platform/physics/world.h"
#include "world/blocks.h"
#include "world/character.h"
#include "world/walls.h"

namespace {

using plat::gfx::DrawCall;
using plat::gfx::Pass;

// Puts a new game past its loading screen with alarm 10 held back. Recording is switched on last,
// and blur and lava depend on it because they read the renderer's list of calls after their own
// step.
obj_ctrl& started(Game& g) {
  g.start();
  obj_ctrl& c = g.ctrl();
  c.loadingScreen = 0;
  c.alarm[10] = -1;
  g.step(2);
  g.engine->gfx().setRecording(true);
  return c;
}

// Turns a shader id into a stable name by looking up the known shaders and comparing ids. The two
// lava shaders are looked up through stageNumberOn, so the answer depends on the zone the run is
// in.
std::string shaderName(Game& g, int shader) {
  plat::gfx::Renderer& r = g.engine->gfx();
  for (const char* name : {"shd_gaussian", "shd_gaussian_low_quality"})
    if (shader == r.shader(name)) return name;
  obj_ctrl& c = g.ctrl();
  if (shader == r.shader(zoneAt(c.stageShaderIndex, c.stageNumberOn))) return "zone lava";
  if (shader == r.shader(zoneAt(c.stageShaderIndexLow, c.stageNumberOn))) return "zone lava, low";
  return shader < 0 ? "none" : "other";
}

// Keeps the uniform names and drops their values. Each name brings its own leading space, so the
// result can follow a shader name directly: "shd_gaussian" with direction and size gives
// "shd_gaussian direction size", and a call without uniforms leaves the bare name.
std::string uniforms(const DrawCall& d) {
  std::string out;
  for (const auto& [name, values] : d.uniforms) out += " " + name;
  return out;
}

// The blur the first frame of an overlay makes.
std::string blur(Game& g, obj_ctrl& c) {
  c.beltUpDisplay = 1;
  g.step();
  for (const DrawCall& d : g.engine->gfx().calls())
    if (d.kind == DrawCall::Kind::Surface && d.shader >= 0) {
      const std::string n = shaderName(g, d.shader);
      // A prefix test, so it accepts the normal blur and its low-quality variant alike; the first
      // match is reported.
      if (n.rfind("shd_gaussian", 0) == 0) return n + uniforms(d);
    }
  return "no blur";
}

// The star and line streams with the view far above the third colour stop.
std::string streams(Game& g, obj_ctrl& c) {
  // Smaller y is higher up, so subtracting 3000 places the view above the stop at index 2.
  g.engine->gfx().setView(0, skyStopHeight(c, 0, 2) - 3000, 1080, 1920);
  scr_sky_streams_update(c);
  auto number = [&](int sys, int em) {
    return g.engine->gfx().particles().system(sys)->emitters.at(static_cast<std::size_t>(em)).streamNumber;
  };
  // Both streams must be running to count as "streaming"; one stopped stream is enough for
  // "still".
  return number(c.partSystemStars, c.partEmitterStars) != 0 && number(c.partSystemLines, c.partEmitterLines) != 0
             ? "streaming"
             : "still";
}

// The lava pass with the lava's top halfway down the view.
std::string lava(Game& g, obj_ctrl& c) {
  // lavaHeight counts upward from the room's bottom while y counts downward, hence the
  // subtraction. With viewY 1000 and viewH 1920 the lava's top lands at y 1960.
  c.lavaHeight = g.rt().room.height - (c.viewY + c.viewH / 2);
  g.step();
  for (const DrawCall& d : g.engine->gfx().calls())
    if (d.kind == DrawCall::Kind::Surface && d.pass == Pass::Gui && d.shader >= 0)
      return shaderName(g, d.shader) + uniforms(d);
  return "no lava pass";
}

// Scrape particles of one contact point at a body speed of 10 px per frame.
std::string scrapes(Game& g, obj_ctrl&) {
  obj_character* ch = scr_player_character();
  auto* ground = g.rt().first<obj_world_wall>();
  if (!ch || !ground || ch->partSystemScrape < 0) return "no character";
  g.engine->physics().setSpeed(ch->id, 0, 10);
  plat::Contact contact;
  contact.normalY = 1;
  contact.pointCount = 1;
  contact.points[0] = {ch->x, ch->y + 20};
  contact.otherId = ground->id;
  plat::gfx::Particles& parts = g.engine->gfx().particles();
  // The contact is delivered by a direct call with no frame in between, so the difference between
  // the two counts is what this one contact added.
  const int before = parts.count(ch->partSystemScrape);
  ch->onContact(*ground, contact);
  return std::to_string(parts.count(ch->partSystemScrape) - before) + " particles";
}

// The removal depths of a character and a block made now.
std::string depths(Game& g, obj_ctrl&) {
  auto* ch = static_cast<obj_character*>(ctrl_world::createCharacter(540, 1000, 0));
  auto* b = g.rt().find<obj_square>(ctrl_world::createBlock(BlockKind::Square, 540, 2000, 5));
  if (!ch || !b) return "not made";
  // The casts to int drop the decimals, so the text reads "3000" and can be compared with the
  // table.
  return std::to_string(static_cast<int>(ch->destroyY)) + " " + std::to_string(static_cast<int>(b->destroyY));
}

}  // namespace

TEST_F(GameTest, EachLowQualityRuleInBothQualities) {
  struct Rule {
    const char* name;
    std::function<std::string(Game&, obj_ctrl&)> measure;
    std::string normal, low;
  } rules[] = {
      {"blur behind an overlay", blur, "shd_gaussian direction size", "shd_gaussian_low_quality"},
      {"star and line streams", streams, "streaming", "still"},
      {"lava overlay", lava, "zone lava Depth Time", "zone lava, low"},
      {"scrapes at a contact", scrapes, "5 particles", "2 particles"},
      {"removal depth at creation", depths, "3000 3000", "1750 1750"},
  };
  for (const Rule& rule : rules) {
    for (int quality : {0, 1}) {
      TempDir dir;
      // The old game is destroyed first because make_unique would otherwise build the new one
      // while the old one still exists.
      game_.reset();
      game_ = std::make_unique<Game>(dir.path);
      obj_ctrl& c = started(*game_);
      // Set after the start but before the measurement, so each measure function acts under the
      // quality being checked.
      global.lowQualityMode = quality;
      EXPECT_EQ(rule.measure(*game_, c), quality ? rule.low : rule.normal)
          << rule.name << (quality ? ", low quality" : ", normal quality");
      // The fixture's game outlives this loop body but dir does not, so the game has to go before
      // its folder does.
      game_.reset();
    }
  }
}
