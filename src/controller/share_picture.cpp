/*
 * Carries one share from the tap to its outcome. A launch raises two flags and sets the share
 * controller's alarm; the compose pass, run again and again, does nothing until that alarm has
 * fallen far enough, then draws the picture off screen, saves it and hands file and text to the
 * share sheet. The outfit and best height are read from the profile at that moment, not at the
 * tap. Composing lowers only shareLaunch, so shareWaiting goes on refusing new shares. The result
 * check later deletes the file and reports how the sheet ended.
 */
#include "controller/share_picture.h"

#include <cmath>
#include <string>

#include "common/global.h"
#include "common/helpers.h"
#include "common/sprite_info.h"
#include "controller/obj_ctrl.h"
#include "controller/screen_helpers.h"
#include "controller/title.h"
#include "platform/core/runtime.h"
#include "platform/files/files.h"
#include "platform/gfx/renderer.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "platform/services/message_box.h"
#include "platform/services/share_sheet.h"
#include "platform/settings/settings.h"
#include "profile/achievements.h"
#include "profile/outfits.h"
#include "profile/save_map.h"
#include "services/share_ctrl.h"

namespace {

constexpr double kCharacterScale = 0.6;
constexpr double kPlateCentre = 0.825;  // of the picture's height
constexpr double kLevelTextScale = 0.4;  // the HUD's size for the level on its star
constexpr int kZones = 5;

void analytics(const char* category, const char* action) {
  if (plat::services::Analytics* a = plat::sys().analytics) a->event(category, action);
}

obj_share_ctrl* shareController() {
  plat::Runtime& r = plat::rt();
  if (obj_share_ctrl* s = r.first<obj_share_ctrl>()) return s;
  // The room places one; a share started without it would never release its buttons.
  return r.create<obj_share_ctrl>(0, 0, 0);
}

// Takes -1 for a surface that was never made and leaves -1 behind, so freeing the same variable
// twice is harmless.
void freeSurface(plat::gfx::Renderer& g, int& surf) {
  if (surf >= 0) g.surfaceFree(surf);
  surf = -1;
}

// The background: the zone's own frame after a run, otherwise any frame.
int backgroundFrame(const obj_ctrl& c, int frames) {
  // The zone must be both a known zone and a frame the sprite has: zone 3 with 5 frames gives
  // frame 3, while zone 3 with only 3 frames falls through to the random pick.
  if (c.gameState == 4 && c.stageNumberOn >= 0 && c.stageNumberOn < kZones && c.stageNumberOn < frames)
    return c.stageNumberOn;
  return frames > 0 ? static_cast<int>(plat::rt().rng.irandom(frames - 1)) : 0;
}

// A best of -1 means that no height is recorded: the picture then gets no plate and the text names
// no score. A recorded 0 counts as a height.
struct Look {
  double best = -1;
  int belt = -1, mask = -1, clothing = -1;
};

Look readLook() {
  DsMap map;
  Look l;
  if (map.has(ds::kScore)) l.best = map.check(ds::kScore, -1);
  l.belt = map.worn(ds::kBeltWearing, kBeltCount);
  l.mask = map.worn(ds::kMaskWearing, kMaskCount);
  l.clothing = map.worn(ds::kClothesWearing, kClothingCount);
  return l;
}

// Draws the picture on a new surface and saves it; false when the file was not written.
bool composeAndSave(obj_ctrl& c, plat::gfx::Renderer& g, const Look& look) {
  // These checks come before any surface is made, so the early exits have nothing to free.
  plat::files::Files* files = plat::sys().files;
  const auto* bg = sprites::info("spr_share_pictures");
  if (!files || !bg) return false;
  const auto path = files->resolve(kSharePictureFile);
  if (!path) return false;

  // Composed before the picture becomes the drawing target, and freed below whether or not
  // anything was drawn.
  int plate = look.best >= 0 ? scr_highscore_plate_compose(look.best) : -1;
  int picture = g.surfaceCreate(bg->width, bg->height);
  const int background = g.sprite("spr_share_pictures");
  bool saved = false;
  if (g.surfaceSetTarget(picture)) {
    screen::DrawState keep(g);
    const double W = bg->width, H = bg->height;
    g.drawClear(plat::gfx::c_black, 0);
    g.setAlpha(1);
    // Drawing at the sprite's own origin puts its top-left corner at 0,0, wherever that origin
    // lies. The star below uses the same trick.
    g.drawSprite(background, backgroundFrame(c, bg->frames), bg->xorig, bg->yorig);

    // The level star with its corner in the picture's top-left corner, the HUD's level on it.
    if (const auto* star = sprites::info("spr_level_star")) {
      g.drawSprite(g.sprite("spr_level_star"), 0, star->xorig, star->yorig);
      format(2, 2, plat::gfx::c_white, global.outlineFont);
      g.drawTextTransformed(star->width / 2.0, star->height / 2.0, std::to_string(c.levelDisplayUI),
                            kLevelTextScale, kLevelTextScale, 0);
    }

    outfit::drawFigure(W / 2, H / 2, kCharacterScale, kCharacterScale, look.mask, 1, look.clothing, look.belt);

    if (plate >= 0 && g.surfaceExists(plate)) {
      const double pw = g.surfaceWidth(plate), ph = g.surfaceHeight(plate);
      // The plate is centred at 82.5% of the height: on a picture 1000 high, a plate 200 high
      // starts at 825 - 100 = 725. Rounding keeps it on whole pixels.
      g.drawSurface(plate, std::round(W / 2 - pw / 2), std::round(H * kPlateCentre - ph / 2));
    }
    // The target is given back before the surface is written out, so the save reads a finished
    // picture.
    g.surfaceResetTarget();
    saved = g.surfaceSavePng(picture, path->string());
  }
  freeSurface(g, plate);
  freeSurface(g, picture);
  // The five backgrounds are one large texture that only this picture uses.
  g.releaseTextures({background});
  return saved;
}

}  // namespace

bool scr_share_launch(obj_ctrl& c, const char* category) {
  if (c.shareWaiting == 1 || c.shareLaunch == 1) return false;
  c.shareWaiting = 1;
  c.shareLaunch = 1;
  shareController()->alarm[0] = kShareReleaseFrames;
  if (plat::services::ShareSheet* sheet = plat::sys().share) {
    const double w = screen::guiW(), h = screen::guiH();
    // Stored on the sheet now and read back by scr_share_compose when it launches.
    sheet->setPopoverRegion(0, 0, std::round(w / 2), std::round(h / 2));
  }
  analytics(category, "Share");
  return true;
}

std::string scr_share_text(double best, const std::string& webAddress) {
  if (best >= 0)
    return "Bet you can't beat my high-score of " + std::to_string(scr_ds_int(best, 0, 0, ds::kCountMax)) +
           "ft in Tumblecrest! " + webAddress;
  return "Check out this awesome new game Tumblecrest! " + webAddress;
}

void scr_share_compose(obj_ctrl& c) {
  if (c.shareLaunch != 1) return;
  obj_share_ctrl* s = plat::rt().first<obj_share_ctrl>();
  // Without a share controller there is no alarm to wait for, and the picture is composed at once.
  if (s && s->alarm[0] > kShareComposeAt) return;
  plat::Platform& p = plat::sys();

  const Look look = readLook();
  const bool saved = p.gfx && composeAndSave(c, *p.gfx, look);
  // A started share counts whether or not the player goes through with it.
  scr_achievement_increment("shareninja", 1);
  // Lowered before the exit for a missing sheet below; otherwise the next pass would compose and
  // count the same share again.
  c.shareLaunch = 0;

  if (!saved) {
    // The text still goes; the player learns why it comes without the picture.
    const std::string why = kShareTextOnlyMessage;
    plat::rt().print(why);
    if (p.messages) p.messages->show(why);
  }
  plat::services::ShareSheet* sheet = p.share;
  if (!sheet) return;
  sheet->prepare();
  if (saved) sheet->addPicture(kSharePictureFile);
  sheet->addText(scr_share_text(look.best, p.settings ? p.settings->shareWebAddress : std::string()));
  const auto& r = sheet->popoverRegion();
  sheet->launch(r.x, r.y, r.width, r.height);
}

void scr_share_result_check(obj_ctrl& c) {
  (void)c;
  plat::Platform& p = plat::sys();
  if (!p.share || !p.share->finished()) return;
  // The file goes before analytics is looked at, so it is removed even when there is no analytics
  // service.
  if (p.files && p.files->exists(kSharePictureFile)) p.files->remove(kSharePictureFile);
  if (!p.analytics) return;
  if (p.share->completed())
    p.analytics->event("Share", "Completed_With",
                       scr_share_activity_name(p.share->activity(), p.share->activityText()), 1);
  else
    p.analytics->event("Share", "Canceled");
}
