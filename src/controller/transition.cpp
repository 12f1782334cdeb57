/*
 * Plays the card shown between zones and then rebuilds the world for the new zone. A start call
 * fills in the texts, and each update advances a frame count that drives the character picture,
 * the captions, the music fade and the change of zone index. When the count passes 300 the card
 * resets itself, and scr_new_zone_update, seeing the zone index differ from the one on display,
 * swaps ground, music and character. A retry runs the same card but leaves the index alone, so
 * that rebuild is not triggered by it. The reset has to run before the first start, because
 * starting does not zero the count.
 */
#include "controller/transition.h"

#include <cctype>
#include <cmath>

#include "common/global.h"
#include "common/helpers.h"
#include "controller/backdrop.h"
#include "controller/obj_ctrl.h"
#include "controller/screen_helpers.h"
#include "controller/sky.h"
#include "controller/world_links.h"
#include "platform/audio/audio.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "profile/achievements.h"
#include "profile/outfits.h"
#include "profile/save_map.h"
#include "world/character_parent.h"
#include "world/world_common.h"

namespace {

constexpr double kCaptionY = 190, kNameY = 290, kRangeY = 390;
constexpr int kPictureW = 700, kPictureH = 900;
// Frames per second, used to turn the card's length into the fade time: 300 / 60 * 1000 is 5000
// ms.
constexpr double kRoomSpeed = 60;

using screen::approach;
using screen::character;
using screen::gfx;
using screen::guiH;
using screen::guiW;
using screen::upper;

std::string feet(double v) { return std::to_string(static_cast<long long>(std::llround(v))); }

void deletePicture(obj_ctrl& c) {
  if (plat::gfx::Renderer* g = gfx(); g && c.transitionScreenCharacterSprite >= 0)
    g->spriteDelete(c.transitionScreenCharacterSprite);
  // -1 marks that there is no picture, so a second call deletes nothing and the next drawn card
  // composes a new one.
  c.transitionScreenCharacterSprite = -1;
}

// The character in its worn outfit, composed once per transition into one picture.
void makePicture(obj_ctrl& c, plat::gfx::Renderer& g) {
  const obj_character_parent* ch = character();
  const int mask = ch ? ch->maskID : -1, clothing = ch ? ch->clothingID : -1, belt = ch ? ch->beltID : -1;
  const int surf = g.surfaceCreateForScreen(kPictureW, kPictureH);
  // The sprite handle is left as it was, so scr_transition_draw_gui tries again on the next drawn
  // frame.
  if (!g.surfaceSetTarget(surf)) return;
  g.drawClear(plat::gfx::c_black, 0);
  outfit::drawFigure(kPictureW / 2.0, kPictureH / 2.0, 1, 1, mask, 1, clothing, belt);
  g.surfaceResetTarget();
  c.transitionScreenCharacterSprite =
      g.spriteCreateFromSurface(surf, 0, 0, kPictureW, kPictureH, kPictureW / 2, kPictureH / 2);
  // The surface may go only after the sprite has been taken from it. The sprite's origin is the
  // picture's middle, 350 and 450, so it spins about its centre.
  g.surfaceFree(surf);
}

}  // namespace

std::string scr_zone_range_text(const obj_ctrl& c, int zone) {
  // Zone heights are tops, so the previous zone's top is this zone's bottom: with tops of 100 and
  // 250, zone 1 reads "100-250".
  return feet(zoneAt(c.stageHeight, zone - 1)) + "-" + feet(zoneAt(c.stageHeight, zone));
}

// Takes the zone as an argument because stageNumberOn does not change until the card is well under
// way. Only the flag and the texts are set here.
void scr_transition_start(obj_ctrl& c, int zone) {
  c.transitionScreen = 1;
  c.transitionStage = zoneIndex(zone);
  c.transitionName = zoneAt(c.stageName, zone);
  c.transitionColor = zoneAt(c.stageColorText, zone);
  c.transitionRange = scr_zone_range_text(c, zone);
}

void scr_transition_init(obj_ctrl& c) {
  deletePicture(c);
  scr_transition_backdrop_free(c);
  c.transitionScreen = 0;
  c.transitionRestart = 0;
  c.transitionScreenWait = 0;
  c.transitionScreenTopTextSlideIn1 = c.transitionScreenTopTextSlideIn2 = -500;
  // The picture is drawn at half the screen height plus this offset, so it starts out of sight
  // below the screen, as the captions at -500 start to the left.
  c.transitionScreenCharacterOffsetY = guiH();
  c.transitionScreenCharacterRot = 0;
}

void scr_transition_update(obj_ctrl& c) {
  // A belt ceremony freezes the card: neither the count nor the motion advances until it is over.
  if (c.transitionScreen != 1 || c.beltUpDisplay != 0) return;
  const double W = guiW(), H = guiH();
  // 1-3.
  c.transitionScreenWait += 1;
  // The count before a tap can move it, which lets the zone advance exactly once. Counting to 200
  // passes the test, and so does a tap at 50 that jumps to 200; the next frame has 201 here and
  // fails.
  const int counted = c.transitionScreenWait;
  scr_sky_streams_screen(c);
  // Runs evenly from H through 0 at frame 150 to -H at frame 300. On a screen 1920 high the
  // picture's centre goes from 2880 through 960 to -960, from below the screen to above it.
  c.transitionScreenCharacterOffsetY = H - 2 * H * (c.transitionScreenWait / 300.0);
  c.transitionScreenCharacterRot += 5;
  // 4. The old zone's music fades out over the screen's 300 frames.
  if (c.transitionScreenWait == 1 && c.transitionRestart == 0)
    if (plat::audio::Audio* a = plat::sys().audio)
      a->setGain(global.gameAudio, 0, static_cast<int>(std::lround(300 / kRoomSpeed * 1000)));
  // 5. Taps.
  plat::input::Input* in = plat::sys().input;
  if (in && in->pressed(0)) {
    if (c.transitionScreenWait < 200) {
      // The first early tap skips to the moment the zone changes and puts both captions in place.
      // A tap from 200 to 299 skips to 300, and the next update ends the card.
      c.transitionScreenWait = 200;
      c.transitionScreenTopTextSlideIn1 = c.transitionScreenTopTextSlideIn2 = W / 2;
    } else if (c.transitionScreenWait < 300) {
      c.transitionScreenWait = 300;
    }
  }
  // 6.
  if (c.transitionScreenWait >= 26) c.transitionScreenTopTextSlideIn1 = approach(c.transitionScreenTopTextSlideIn1, W / 2, 0.1);
  // The second line sets off ten frames after the first, so the captions arrive one after the
  // other.
  if (c.transitionScreenWait >= 36) c.transitionScreenTopTextSlideIn2 = approach(c.transitionScreenTopTextSlideIn2, W / 2, 0.1);
  // 7. The zone advances in the frame the count first reaches 200, by counting or by a tap.
  if (counted <= 200 && c.transitionScreenWait >= 200 && c.transitionRestart == 0) c.stageNumberOn += 1;
  // 8. The end.
  if (c.transitionScreenWait > 300) {
    // Turns a room y, which grows downwards, into a height above the room's bottom: y 7000 in a
    // room of 10000 gives 3000. The index has already advanced, so the -1 picks the top of the
    // zone just left.
    c.lavaHeight = plat::rt().room.height - zoneAt(c.stageHeightConverted, c.stageNumberOn - 1);
    // Into a new zone, the old zone's ground picture is not drawn again.
    if (c.transitionRestart == 0 && c.stageNumberOn >= 1) {
      const std::string& old = zoneAt(c.stageGroundSprite, c.stageNumberOn - 1);
      // Two neighbouring zones can share a ground picture; it is then kept, because the new slab
      // needs it.
      if (old != zoneAt(c.stageGroundSprite, c.stageNumberOn)) screen::releasePictures({old});
    }
    deletePicture(c);
    scr_sky_streams_stop(c, true);
    // Has to follow the retry test above, since it clears transitionRestart. It also sets
    // transitionScreen to 0, which lets scr_new_zone_update start.
    scr_transition_init(c);
    c.alarm[2] = 1;
  }
}

void scr_transition_draw_gui(obj_ctrl& c) {
  plat::gfx::Renderer* g = gfx();
  if (!g || c.transitionScreen != 1) return;
  const double W = g->guiWidth(), H = g->guiHeight();
  // 1-2.
  scr_draw_transition_backdrop(c);
  scr_sky_streams_draw(c);
  // 3-4.
  if (!g->spriteExists(c.transitionScreenCharacterSprite)) makePicture(c, *g);
  g->drawSpriteExt(c.transitionScreenCharacterSprite, 0, W / 2, H / 2 + c.transitionScreenCharacterOffsetY, 0.8, 0.8,
                   c.transitionScreenCharacterRot, plat::gfx::c_white, 1);
  // 5. The caption, the zone's name in its colour and its range in feet.
  format(2, 2, static_cast<int>(plat::gfx::c_white), global.outlineFont);
  g->drawTextExt(c.transitionScreenTopTextSlideIn1, kCaptionY, "NOW ENTERING", 1, 1, 0, plat::gfx::c_white, 1);
  g->drawTextExt(c.transitionScreenTopTextSlideIn2, kNameY, upper(c.transitionName), 1.3, 1.3, 0,
                 static_cast<plat::gfx::Colour>(c.transitionColor), 1);
  const int ft = g->sprite("spr_ft");
  const double ftW = g->spriteWidth(ft);
  const double textW = g->stringWidth(c.transitionRange);
  // Text and foot mark are centred as a pair on the second caption and slide in with it. With
  // widths 300 and 60 around x 540, left is 360, the text's middle 510 and the mark's position
  // 660.
  const double left = c.transitionScreenTopTextSlideIn2 - (textW + ftW) / 2;
  g->drawTextExt(left + textW / 2, kRangeY, c.transitionRange, 1, 1, 0, plat::gfx::c_yellow, 1);
  g->drawSpriteExt(ft, 0, left + textW, kRangeY, 1, 1, 0, plat::gfx::c_white, 1);
}

void scr_new_zone_update(obj_ctrl& c) {
  // The index moves while the card still shows, so the first test holds the rebuild back until the
  // card is gone.
  if (c.transitionScreen != 0 || c.stageNumberOn == c.stageNumberOnDisplay) return;
  obj_character_parent* ch = character();
  // The displayed zone is not updated yet, so the rebuild is tried again on each update until a
  // character exists.
  if (!ch) return;
  plat::Platform& p = plat::sys();
  const int z = c.stageNumberOn;
  // 1. The old zone's blocks, walls and ground go.
  ctrl_world::removeBlocksQuietly();
  ctrl_world::removeSideWalls();
  // Has to come before the new slab is created below, because it destroys every slab in the room.
  ctrl_world::destroyGroundSlabs();
  // 2-3.
  scr_achievement_increment("zoneclimber", 1);
  if (p.analytics) p.analytics->event("NewZone", "ZoneLevel", std::to_string(z), c.levelDisplay);
  plat::files::ValueMap progress;
  scr_achievement_progress(progress, "zonemaster");
  const double stage = scr_ds_check(progress, "Stage", ds::kAchievementStageDefault);
  // Each stage waits for one particular zone: stage 1 counts on reaching index 3, stage 2 on
  // reaching index 4. Other pairs add nothing.
  if ((stage == 1 && z == 3) || (stage == 2 && z == 4)) scr_achievement_increment("zonemaster", 1);
  // 4. The old zone's music has faded out by now: stop it rather than leave a silent voice
  // looping on a channel.
  if (p.audio) {
    p.audio->stop(global.gameAudio);
    global.gameAudio = p.audio->play(zoneAt(c.stageMusic, z), 100, true);
    // The gain goes to the new track's handle, because the fade on the card was applied to the old
    // one.
    p.audio->setGain(global.gameAudio, 1, 0);
  }
  // 5-7.
  const double top = zoneAt(c.stageHeightConverted, z - 1);
  ctrl_world::createGroundSlab(plat::rt().room.width / 2, top, -50);
  // A smaller y is higher up, so the character starts 500 above the new ground: a top at 7000 puts
  // it at 6500.
  ctrl_world::placeCharacter(*ch, ch->x, top - 500);
  ch->hp = ch->maxHp;
  c.newGroundTop = top;
  // Makes the two indices equal, so this set-up runs once per zone and later calls return at the
  // first test.
  c.stageNumberOnDisplay = z;
  c.lavaHeight = plat::rt().room.height - c.newGroundTop;
  c.spawnSetY = c.newGroundTop;
  c.stopBlocks = 0;
  c.alarm[1] = 350;
  c.alarm[0] = 20;
}
