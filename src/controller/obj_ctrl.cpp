/*
 * Builds the game's controller from the profile and the window size, steps it through title, run
 * and pause, and gives its resources back when the room ends. onCreate prepares a new controller;
 * onGameStart then adds what belongs to the start of the game, such as fonts, globals and sign-in.
 * After that, alarms carry control from one phase to the next: a due runStart picks play or
 * tutorial, musicAlarm follows with the track, and gameState tells the update which phase is on.
 * onUpdate and onDrawGui call the screens' own functions in a fixed order, with this object as
 * their shared state. onRoomEnd closes the runs before onDestroy saves XP and time and frees
 * handles.
 */
#include "controller/obj_ctrl.h"

#include <algorithm>
#include <cmath>

#include "common/global.h"
#include "common/sprite_info.h"
#include "controller/fps_test.h"
#include "controller/kinds_used.h"
#include "controller/lesson_one.h"
#include "controller/obj_ctrl_shared.h"
#include "controller/levelup_banner.h"
#include "controller/options.h"
#include "controller/screen_helpers.h"
#include "controller/settings.h"
#include "controller/share_picture.h"
#include "controller/tutorial_states.h"
#include "controller/world_links.h"
#include "platform/assets/registry.h"
#include "platform/audio/audio.h"
#include "platform/device/device.h"
#include "platform/files/files.h"
#include "platform/gfx/renderer.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "platform/services/game_service.h"
#include "platform/services/rewarded_video.h"
#include "platform/settings/settings.h"
#include "platform/time/datetime.h"
#include "profile/achievements.h"
#include "profile/progression.h"
#include "profile/save_map.h"
#include "services/ads.h"
#include "services/cloud_save.h"
#include "services/reminders.h"

namespace {

using screen::approach;

// One full turn in radians; tempTicker wraps by this amount, so a wave with that period carries on
// without a jump.
constexpr double kTwoPi = 6.283185307179586;

using namespace ctrl_shared;

plat::Runtime& R() { return plat::rt(); }
double roomW() { return R().room.width; }
double roomH() { return R().room.height; }


// Height of the character's picture less its y origin: how far its feet reach below its
// centre, before the character's scale.
double characterFoot() {
  // Without picture data the result is 0, so the positions built on it fall back to the
  // character's centre.
  const auto* s = sprites::info("spr_character");
  return s ? s->height - s->yorig : 0;
}

bool onOs(plat::device::OsType os) {
  plat::device::Device* d = plat::sys().device;
  // With no device service the answer is yes for Windows alone, which gives onCreate the fixed
  // 16:9 layout and keeps onGameStart from the Android sign-in.
  return d ? d->osType() == os : os == plat::device::OsType::Windows;
}

void makeFonts() {
  plat::gfx::Renderer* g = plat::sys().gfx;
  if (!g) return;
  // The font handles go into globals because they are made at game start only, while controllers
  // come and go with the room.
  global.outlineFont = g->fontAddSprite(g->sprite("spr_font_outline"),
                                        "7984352610 ABEFCIJHLDNOPMGKXZQRUWYVTS:!-", true, 2);
  global.outlineFontBlackNumbers =
      g->fontAddSprite(g->sprite("spr_font_black_numbers"), " 0123456789/", true, 2);
  global.styleLetterFont =
      g->fontAddSprite(g->sprite("spr_font_style_letter"), "0123456789 :", true, 3);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Layout

obj_ctrl::Layout obj_ctrl::layoutFor(int windowW, int windowH, bool windows) {
  Layout l;
  // A window that reports zero size counts as one pixel, which keeps the division below defined.
  const double w = std::max(windowW, 1), h = std::max(windowH, 1);
  l.aspect = h / w;
  // The limit lies just under 16:9 (1.7778), so a 1080x1920 window counts as tall despite
  // rounding. A 1440x2560 window gives a 1080x1920 layer, and a 1080x2340 one gives 1080x2340.
  const bool tall = l.aspect >= 1.77;
  l.guiW = 1080;
  l.guiH = tall ? 1080 * l.aspect : h;
  // Windows gets a 1080x1920 layout whatever the window measures; the aspect is replaced before
  // viewH is worked out from it below.
  if (windows) {
    l.aspect = 1.7777777777777777;
    l.guiH = 1920;
  }
  l.viewW = 1080;
  l.viewH = (windows || tall) ? 1080 * l.aspect : h;
  return l;
}

void obj_ctrl::setViewSize(double w) {
  viewW = w;
  // Needs global.aspectRatio, which onCreate takes from the layout. At 16:9 a width of 1350 gives
  // a height of 2400.
  viewH = w * global.aspectRatio;
}

void obj_ctrl::placeView() {
  // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
  // its bounds are reversed. The lower bounds of 0 win if the view is larger than the space.
  camX = std::clamp(camX, 0.0, std::max(0.0, roomW() - viewW));
  // The view's bottom edge stops at the current ground, not at the room's bottom, so the space
  // under a reached zone stays hidden. With viewH 1920 and newGroundTop 1500 the bound would be
  // -420 and becomes 0.
  camY = std::clamp(camY, 0.0, std::max(0.0, newGroundTop - viewH));
}

// ---------------------------------------------------------------------------------------
// Create handler

void obj_ctrl::onCreate() {
  plat::Platform& p = plat::sys();
  plat::gfx::Renderer* g = p.gfx;

  // 1. The platform's debug overlay is the engine's own, shown in debug mode.
  // 2-3.
  scr_post_scores();
  scr_init_total_shuriken_display(*this, 1);
  // 4. One key per file access.
  doubleShurikens = scr_ds_check_file(ds::kGameFile, ds::kDoubleShurikens, 0) == 1 ? 1 : 0;
  doubleShurikenEndTime =
      scr_ds_check_file(ds::kGameFile, ds::kDoubleShurikensEnd, ds::kDoubleShurikensEndDefault);
  doubleShurikenStartTime = scr_ds_check_file(ds::kGameFile, ds::kDoubleShurikensStart,
                                              ds::kDoubleShurikensStartDefault);
  newDisplayStore = DsMap().checkInt(ds::kNewStoreDisplay, ds::kNewStoreDisplayDefault, 0, 1,
                                     DsOutOfRange::Absent);
  newDisplayStoreSin = 0;
  noShowLeader = 0;
  // 5.
  global.lowQualityMode = opts::readFlag(opts::kLowQualityMode);
  // 6.
  fpsTestActive = fpsTestNotify = fpsTestNotifyTimer = fpsTests = fpsTestTimer = 0;
  fpsTest = 0;
  pushHasHappened = 0;
  mainGaussianBack = -1;
  overlayYSpeed = 0.8;
  specialPopupPlayTimer = 0;
  loadSpinnerRot = 0;
  launchLeaderboardTimerMax = 240;
  launchLeaderboardTimer = 240;
  rainbowJumpsLeft = rainbowJumpsLeftDisplay = 0;
  rainbowJumpsNumber = rainbowDisplayLeft = rainbowDisplayWidth = 0;
  // 7.
  {
    // Each map is kept to a short block and saved inside it, so the blocks further down read what
    // the earlier ones wrote.
    DsMap map;
    map.increment(ds::kGameRuns, 1, 1);
    map.save();
  }
  // 8.
  scr_achievement_post_held_achievements();
  // 9. Block debris, drawn by hand by the ground slab.
  if (g) {
    plat::gfx::Particles& parts = g->particles();
    explosionSystem = parts.systemCreate();
    parts.systemDepth(explosionSystem, -8);
    parts.systemAutomaticDraw(explosionSystem, false);
    partTypeExplosion = parts.typeCreate();
    parts.typeSprite(partTypeExplosion, g->sprite("spr_debris"), false, false, true);
    // Life and shrinking belong together: a piece starts at size 1 and loses 0.025 a frame, so it
    // reaches 0 after 40 frames, just when the shortest-lived pieces end. A longer life would only
    // add frames with nothing to see.
    parts.typeLife(partTypeExplosion, 40, 50);
    parts.typeAlpha1(partTypeExplosion, 1);
    parts.typeSize(partTypeExplosion, 1, 1, -0.025, 0);
    parts.typeOrientation(partTypeExplosion, 0, 360, 0, 0, false);
    parts.typeDirection(partTypeExplosion, 0, 360, 0, 0);
    parts.typeSpeed(partTypeExplosion, 10, 10, -0.05, 0);
    parts.typeBlend(partTypeExplosion, false);
  }
  // 10.
  if (p.audio) {
    // The groups may not be ready when this returns; musicAlarm asks groupLoaded and tries again
    // until the music is there.
    p.audio->loadGroup(plat::audio::kMusicGroup);
    p.audio->loadGroup(plat::audio::kSfxGroup);
  }
  audioMainPlay = 1;
  audioGameplayPlay = 0;
  // 11-12.
  global.floxLoggedIn = 0;
  fullScreenTutorialSecondAnimation = 0;
  alarm[kMusic] = 1;
  // Checked a frame from now: global.autoLaunch may have been set before the room restarted, and
  // then the run begins without a tap.
  alarm[kAutoLaunch] = 1;
  // 13.
  R().rng.randomize();
  // 14-15.
  scr_init_level_up(*this);
  shareLaunch = 0;
  stagnationTime = 0;
  global.worldWallHeight = 241;
  global.setCharacterScale = 0.22;
  // 16.
  {
    DsMap map;
    // The first clothing and belt are marked at each creation, so a profile that lacks these keys
    // gets them here.
    map.set(ds::clothesKey(0), 1);
    map.set(ds::beltKey(0), 1);
    // Prizes whose pickups were still flying when the game last stopped.
    scr_achievement_pay_owed(map);
    // Read only after the owed prizes have been paid into the map, so the diamond count includes
    // them. diamondKnown tells a missing key from a stored 0, which look the same in
    // diamondDisplay.
    diamondKnown = map.has(ds::kDiamond);
    diamondDisplay = map.check(ds::kDiamond, 0);
    totalTimePlayed = map.check(ds::kTime, ds::kTimeDefault);
    map.save();
  }
  // 17-19. (The platform has no double-tap emulation of a second button to switch off.)
  stopBlocks = 0;
  // The resting height of a character's centre: room bottom, less the wall, less its feet at the
  // run's scale of 0.22. In a room 10000 high with a foot of 200 that is 10000 - 241 - 44 = 9715.
  groundHeightBottom = roomH() - global.worldWallHeight - 0.22 * characterFoot();
  lastBlock = -1;
  spawnSetY = roomH();
  spawnSetXCreate = spawnSetYCreate = spawnSetYCreateCalling = -1;
  heightDisplayXShake = heightDisplayYShake = 0;
  alarm[kSpawner] = 30;
  // 20-21.
  const int winW = p.device ? p.device->windowWidth() : 1080;
  const int winH = p.device ? p.device->windowHeight() : 1920;
  const Layout layout = layoutFor(winW, winH, onOs(plat::device::OsType::Windows));
  // Must be set before the camera start below and before any setViewSize, as both derive a height
  // from it.
  global.aspectRatio = layout.aspect;
  pedistalScaleToSet = 1;
  depth = 5;
  tempTicker = 0;
  global.pixelToFeetScale = 1.0 / 60;
  if (g) {
    // Rounding matters because 1080 * aspect can come out a hair under a whole number. The
    // application surface then takes the layer's own size, which lets onDrawGui copy a strip of it
    // using the same coordinates for source and target.
    g->setGuiSize(static_cast<int>(layout.guiW), static_cast<int>(std::lround(layout.guiH)));
    g->resizeApplicationSurface(g->guiWidth(), g->guiHeight());
  }
  // 22-24.
  if (plat::Instance* c = ctrl_world::createCharacter(
          roomW() / 2, roomH() - 841 - 0.44 * characterFoot(), -5)) {
    // The character waiting before the run is drawn at 2.17, nearly ten times the 0.22 used in
    // play.
    c->image_xscale = 2.17;
    c->image_yscale = 2.17;
  }
  // The states set here and below are 3 for a new controller, 0 for play, 6 for the tutorial and 1
  // for the pause with settings.
  gameState = 3;
  global.gravitySet = 370;
  // 25-26.
  if (p.physics) {
    plat::physics::WorldSettings ws;
    ws.metresPerPixel = 0.1;
    ws.gravityX = ws.gravityY = 0;
    ws.iterations = 15;
    ws.updatesPerSecond = 150;
    ws.framesPerSecond = static_cast<int>(kRoomSpeed);
    p.physics->configure(ws);
  }
  ctrl_world::createGroundSlab(roomW() / 2, roomH(), -50);
  // 27.
  {
    DsMap map;
    const bool hasScore = map.has(ds::kScore);
    const double score = map.check(ds::kScore, ds::kScoreDefault);
    // One above the stored best, or -1 when there is no score or it is under 100: 250 gives 251,
    // 99 gives -1.
    highScoreSpawn = hasScore && score >= 100 ? score + 1 : -1;
    levelDisplay = map.checkInt(ds::kLevel, 1, 1, ds::kLevelMax);
    xpDisplay = map.check(ds::kXp, ds::kXpDefault);
    // Depends on levelDisplay, so the level has to be read first.
    xpMaxDisplay = scr_return_level_xp(levelDisplay);
    // Copies of the level and XP as they stood before the run. The display values move on from
    // here, and xpDisplay is also what saveXpAndTime writes.
    preRunLevelDisplay = levelDisplay;
    preRunxpDisplay = xpDisplay;
    preRunxpMaxDisplay = xpMaxDisplay;
    currentHeightDisplay = 0;
  }
  scr_build_level_unlocks(*this);
  maxLevel = 14;
  // 28.
  cameraState = 1;
  // Starts 5000 above the point where the view's bottom edge would meet the room's bottom; at 16:9
  // that is 1920 + 5000 = 6920 above the bottom. The 540 in camX is half the view's width, which
  // centres it.
  camY = roomH() - 1080 * global.aspectRatio - 5000;
  camX = roomW() / 2 - 540;
  camShakeX = camShakeTotal = 0;
  viewW = layout.viewW;
  viewH = layout.viewH;
  viewX = camX;
  viewY = camY;
  if (g) g->setView(viewX, viewY, viewW, viewH);
  // 29.
  settingsMenu = 0;
  settingsSurface = settingsSurfaceBack = -1;
  {
    const double gw = g ? g->guiWidth() : layout.guiW, gh = g ? g->guiHeight() : layout.guiH;
    settingsX = gw / 2 - sprites::width("spr_settings_background") / 2;
    settingsY = gh / 2 - sprites::height("spr_settings_background") / 2;
  }
  scr_init_settings(*this);
  // 30.
  if (opts::readFlag(opts::kAnalytics) == 1 && p.analytics && p.settings)
    p.analytics->start(p.settings->trackingId);
  // 31.
  scr_belt_up_init(*this);
  scr_transition_init(*this);
  fullScreenTutorialAnimation = 0;
  fullScreenTutorialPart = 0;
  levelDisplayUI = levelDisplay;
  if (g) {
    levelUpSystem = g->particles().systemCreate();
    levelUp2System = g->particles().systemCreate();
  }
  scr_level_up_top_init(*this);
  // 32.
  uiAlpha = 1;
  uiCharacterInformation = 1;
  uiCharacterAlpha = 0;
  displayLevelUp = 0;
  uiHeightInformation = 1;
  uiHeightAlpha = 0;
  maxHeight = 0;
  maxHeightDisplay = 0;
  climbkingCounted = 0;
  maxHeightDisplayScale = 1;
  tutorialText = 0;
  scr_lessons_init(*this);
  // 33.
  alarm[kLavaHold] = 300;
  newGroundTop = roomH();
  // 34.
  {
    DsMap map;
    // The starting stage alternates between controllers: this one uses the stored value and saves
    // the other. A stored 0 gives 0 now and 1 next time; a stored value other than 0 counts as 1.
    stageStarting = map.check(ds::kStartingStage, ds::kStartingStageDefault) == 0 ? 0 : 1;
    map.set(ds::kStartingStage, stageStarting == 1 ? 0 : 1);
    map.save();
  }
  // 35.
  scr_build_zone_table(*this, roomH(), stageStarting);
  stageNumberMax = 4;
  stageNumberOn = 0;
  stageNumberOnDisplay = 0;
  gameBeat = scr_zone_game_beat(*this);
  // An endless last zone has its top at the room's top from the start, as it has once its
  // belt is caught: the shuriken spawn, the new-best tape and the lava's catch-up need it.
  if (gameBeat == 1) stageHeightConverted[stageNumberMax] = 0;
  // 36.
  lavaHeight = 0;
  lavaSpeed = stageStartVelocity[0];
  // 37.
  scr_sky_streams_create(*this);
  pedistalScaleX = pedistalScaleY = 0.75;
  scr_store_particles_create(*this);
  // 38-39.
  storeConfirmSurface = -1;
  scr_store_init(*this);
  // The order matters: scr_init_loading_screen already draws a random outfit from this stream. The
  // seed in turn comes from the game's generator, which was randomized further up.
  scr_loading_screen_seed(*this);
  scr_init_loading_screen(*this);
  scr_achievement_menu_reset(*this);
  scr_special_popup_reset(*this);
  // 40.
  alarm[kPostRunPopup] = 2;
  // 41.
  scr_init_post_game(*this);
  // 42.
  mainScreenUIAlpha = 1;
  pregameHighscoreSurface = -1;
  scr_init_pregame_buttons(*this);
  // 43.
  scr_purchase_confirmation_reset(*this);
}

// ---------------------------------------------------------------------------------------
// Game start

void obj_ctrl::onGameStart() {
  plat::Platform& p = plat::sys();
  // Cancels the alarm onCreate has just set, so no post-run popup is chosen at game start, when no
  // run has gone before. Otherwise runStart would also wait for it.
  alarm[kPostRunPopup] = -1;
  scr_ds_init(ds::kGameFile);
  if (!R().debugMode) {
    // Opened here because onCreate has already reset the screen to closed. It shows for 450 frames
    // until the alarm asks it to shrink away; debug mode goes without it.
    loadingScreen = 1;
    loadingScreenTextTop = 0;
    loadingScreenTextBelow = 0;
    loadingScreenBeginGame = 1;
    alarm[kLoadingClose] = 450;
  }
  global.lowQualityMode = opts::readFlag(opts::kLowQualityMode);
  // The frame-rate test is active only while no low-quality setting is stored, so a choice already
  // made is left alone.
  fpsTestActive = p.files && !opts::has(opts::kLowQualityMode) ? 1 : 0;
  scr_push_notification_cancel_all();

  // A file without the marker was not written by a finished start of this game: drop it.
  if (p.files && p.files->exists(ds::kGameFile)) {
    DsMap map;
    if (!map.has(ds::kGameVerified)) p.files->remove(ds::kGameFile);
  }
  {
    DsMap map;
    // Written at once after the check above, so the profile filled from here on is kept at the
    // next start.
    map.set(ds::kGameVerified, 1);
    map.save();
  }

  // These are cleared at game start and not in onCreate because they carry requests across a room
  // restart; clearing autoLaunch there would lose the automatic start before its alarm could read
  // it.
  global.autoLaunch = 0;
  global.OurName = "";
  global.OurId = R().debugMode ? "testPlayer" : "";
  global.launchLeaderboard = 0;
  global.launchFloxSave = 0;
  global.launchFloxLoad = 0;
  global.beenLoggedIn = 0;
  R().create<obj_backend_ctrl>(0, 0, 0);

  double launches, loggedIn;
  {
    DsMap map;
    launches = map.increment(ds::kGameLaunches, 1, 1);
    loggedIn = map.check(ds::kLoggedIn, ds::kLoggedInDefault);
    map.save();
  }
  // On the profile's first launch there is no sign-in to remember, so Android asks for one
  // unprompted.
  if (launches == 1) {
    if (onOs(plat::device::OsType::Android) && p.gameService) p.gameService->signIn();
    noShowLeader = 1;
  }
  // Repeats a sign-in that held last time: onAsync stores 1 on success and signInWatchdog stores 0
  // once the player is found signed out.
  if (loggedIn == 1 && p.gameService) p.gameService->signIn();

  global.titleScreenAudio = -1;
  global.gameAudio = -1;
  makeFonts();

  if (p.ads) {
    // Test devices have to be known before the first video is requested, or that request would go
    // out without them.
    if (p.settings) p.ads->setTestDevices(p.settings->adTestDevices);
    scr_rewarded_video_load();
  }
  global.rewardCached = 0;
}

// ---------------------------------------------------------------------------------------
// Asynchronous results: the sign-in and opened reminders

void obj_ctrl::onAsync(const plat::AsyncEvent& event) {
  if (scr_debug_keys_async(*this, event)) return;
  if (event.kind == plat::AsyncKind::Notification) return scr_push_notification_opened(*this, event.data);
  if (event.kind != plat::AsyncKind::Social) return;
  const plat::json& d = event.data;
  // Other social results arrive by the same route. Only an object whose numeric id is
  // kLocalPlayerResult passes; a missing or non-numeric id ends here quietly.
  if (!d.is_object()) return;
  auto id = d.find("id");
  if (id == d.end() || !id->is_number() || id->get<double>() != plat::services::kLocalPlayerResult)
    return;
  // A failed sign-in carries no player: it must not mark the player as signed in.
  auto status = d.find("status");
  // Only a numeric 0 counts as failure; a result without a status is taken as a success.
  if (status != d.end() && status->is_number() && status->get<double>() == 0) return;

  global.beenLoggedIn = 1;
  // Starts the sign-in check, which then re-arms itself every 60 frames for as long as
  // beenLoggedIn stays 1.
  alarm[kWatchdog] = 60;
  scr_ds_replace_file(ds::kGameFile, ds::kLoggedIn, 1);
  scr_achievement_post_held_achievements();
  auto text = [&](const char* key) {
    // A missing or non-string field gives an empty string, so odd data cannot throw here.
    auto it = d.find(key);
    return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  global.OurName = text("name");
  global.OurId = text("playerid");
  // A cloud load or save asked for before the sign-in goes on from here. OurId must be filled
  // first, since it is the key for that login.
  if (global.floxLoggedIn == 0 && (global.launchFloxLoad == 1 || global.launchFloxSave == 1))
    scr_flox_key_login(*this, global.OurId);
}

// ---------------------------------------------------------------------------------------
// Destroy and room end

void obj_ctrl::saveXpAndTime() {
  // A cloud copy just replaced the profile: this run's values are not its own.
  if (loadingScreenApplied == 1) return;
  DsMap map;
  map.set(ds::kXp, xpDisplay);
  map.set(ds::kTime, totalTimePlayed);
  map.save();
}

// Runs from onRoomEnd as well as on destruction, so the particle handles become -1 once freed and
// a second pass skips them.
void obj_ctrl::onDestroy() {
  plat::Platform& p = plat::sys();
  if (p.audio) p.audio->stopAll();
  if (p.gfx) {
    plat::gfx::Particles& parts = p.gfx->particles();
    for (int* sys : {&explosionSystem, &levelUpSystem, &levelUp2System}) {
      if (*sys >= 0) {
        parts.emitterDestroyAll(*sys);
        parts.systemClear(*sys);
        parts.systemDestroy(*sys);
      }
      *sys = -1;
    }
    if (partTypeExplosion >= 0) parts.typeDestroy(partTypeExplosion);
    partTypeExplosion = -1;
  }
  scr_store_particles_free(*this);
  hud_free(*this);
  scr_sky_streams_free(*this);
  saveXpAndTime();
  scr_screens_free(*this);
  scr_lessons_free(*this);
  // What the zone-end screens may still hold: the ceremony's particles, the transition's two
  // pictures, the snapshot.
  scr_belt_up_init(*this);
  scr_transition_init(*this);
  scr_loading_screen_free(*this);
  scr_backdrop_free(*this);
}

void obj_ctrl::onRoomEnd() {
  // A character still playing ends its run now, while this controller still holds the run.
  // After a cloud copy replaced the profile, no run of the old one is written into it.
  if (loadingScreenApplied == 1)
    ctrl_world::dropRunsAtRoomEnd();
  else
    ctrl_world::finishRunsAtRoomEnd(*this);
  // Comes after the runs are closed, so whatever that step changes in xpDisplay or totalTimePlayed
  // still reaches the save.
  onDestroy();
}

// ---------------------------------------------------------------------------------------
// Alarms

void obj_ctrl::onAlarm(int index) {
  switch (index) {
    case kSpawner: blockSpawner(); break;
    case kLavaHold: lavaHold(); break;
    case kResume: resumePlay(); break;
    case kShuriken: shurikenSpawn(); break;
    case kAutoLaunch:
      if (global.autoLaunch == 1) {
        // Goes through the alarm and not a direct call, so runStart can put itself off. The flag
        // is cleared at once, or the next controller would start by itself too.
        alarm[kRunStart] = 1;
        global.autoLaunch = 0;
      }
      break;
    case kWatchdog: signInWatchdog(); break;
    case kCloudLoadingClose:
    // Both alarms end the same way, and the call does nothing if the screen is not showing, so a
    // late alarm is harmless.
    case kLoadingClose: scr_loading_screen_close(*this); break;
    case kRunStart: runStart(); break;
    case kMusic: musicAlarm(); break;
    case kPostRunPopup: scr_post_run_popup_choice(*this); break;
    default: break;
  }
}

void obj_ctrl::musicAlarm() {
  // A pending run start holds the choice of music back a frame at a time; runStart sets its own
  // request and arms this alarm again.
  if (alarm[kRunStart] > 0) {
    alarm[kMusic] = 1;
    return;
  }
  plat::audio::Audio* a = plat::sys().audio;
  // Tries again every 10 frames until the group has loaded. The request flags stay set meanwhile,
  // so nothing is lost by waiting.
  if (!a || !a->groupLoaded(plat::audio::kMusicGroup)) {
    alarm[kMusic] = 10;
    return;
  }
  // audioMainPlay is a request, used up when the track starts; clearing it keeps later alarms from
  // starting the title again.
  if (audioMainPlay == 1 && !a->isPlaying(global.titleScreenAudio)) {
    global.titleScreenAudio = a->play("mus_title", 100, true);
    audioMainPlay = 0;
    a->stop(global.gameAudio);
  }
  if (audioGameplayPlay == 1 && !a->isPlaying(global.gameAudio)) {
    a->setGain(global.titleScreenAudio, 0, 400);
    // Relies on gameState being settled: runStart chooses 0 or 6 before it arms the alarm that
    // leads here. The title fades over 400 ms while this track begins.
    const std::string track = gameState == 6 ? "mus_tutorial" : zoneAt(stageMusic, stageNumberOn);
    global.gameAudio = a->play(track, 100, true);
    audioGameplayPlay = 0;
  }
}

void obj_ctrl::runStart() {
  plat::Platform& p = plat::sys();
  // Puts the start off frame by frame while a popup shows or its choice is still due. With
  // autoLaunch, the start can come due before the popup alarm of 2 frames has run out.
  if (specialPopup == 1 || alarm[kPostRunPopup] > 0) {
    alarm[kRunStart] = 1;
    return;
  }
  if (pushHasHappened >= 1) {
    if (p.analytics)
      p.analytics->event("Notifications", "PlaysAfterLaunched",
                              std::to_string(pushHasHappened), 1);
    ++pushHasHappened;
  }
  scr_store_particles_free(*this);
  if (p.gfx && pregameHighscoreSurface >= 0) p.gfx->surfaceFree(pregameHighscoreSurface);
  pregameHighscoreSurface = -1;
  {
    DsMap map;
    // Having the key is what counts, not its value: a profile without it plays the tutorial.
    gameState = map.has(ds::kTutorialComplete) ? 0 : 6;
  }
  if (gameState == 6) R().create<obj_character_tutorial>(roomW() / 2, roomH() - 400, 8);
  cameraState = 5;
  // Set afresh because the countdowns from onCreate have been running since the title appeared.
  // The first block is due after 80 frames, the lava's hold ends after 300.
  alarm[kSpawner] = 80;
  alarm[kLavaHold] = 300;
  if (p.audio) {
    p.audio->play("snd_start_button", 75, false);
    if (p.audio->isPlaying(global.titleScreenAudio)) p.audio->stop(global.titleScreenAudio);
  }
  audioGameplayPlay = 1;
  alarm[kMusic] = 1;
  // The launch strength scales with gravity, so changing one keeps the two in step: 370 * 500 =
  // 185000.
  ctrl_world::launchCharacters(global.gravitySet * 500);
}

void obj_ctrl::resumePlay() {
  gameState = 0;
  // When goalInFlyUp reports a goal on its way, the block stop is left as it is, so resuming from
  // a pause does not end it early.
  if (!goalInFlyUp()) stopBlocks = 0;
  alarm[kSpawner] = 30;
  // Undoes the pause made by scr_launch_settings; leaving it out would return to play with the
  // physics world frozen.
  if (plat::sys().physics) plat::sys().physics->setPaused(false);
}

void obj_ctrl::signInWatchdog() {
  // Returning without setting the alarm ends the checking; the next successful sign-in starts it
  // again.
  if (global.beenLoggedIn != 1) return;
  plat::services::GameService* gs = plat::sys().gameService;
  if (!gs || !gs->signedIn()) {
    global.floxLoggedIn = 0;
    global.beenLoggedIn = 0;
    // Stored as well as cleared in memory, so the next game start does not sign in a player who
    // has signed out.
    scr_ds_replace_file(ds::kGameFile, ds::kLoggedIn, 0);
    return;
  }
  if (global.launchLeaderboard == 1) {
    // Scores go out before the leaderboard opens, and the request is cleared so that it opens
    // once.
    scr_post_scores();
    gs->showLeaderboard();
    global.launchLeaderboard = 0;
  }
  alarm[kWatchdog] = 60;
}

void obj_ctrl::lavaHold() {
  // The screens are looked at only when the countdown ends, and each look adds 120 frames. If a
  // transition ends one frame after such a look, the hold still lasts another 119.
  if (transitionScreen != 0 || beltUpDisplay != 0) alarm[kLavaHold] = 120;
}

// ---------------------------------------------------------------------------------------
// Update

void obj_ctrl::onUpdate() {
  scr_debug_keys_update(*this);
  scr_share_result_check(*this);
  scr_fps_test_update(*this);
  // When updatePlaying returns false, the rest of this frame is skipped, HUD and screens included;
  // scr_store_update below can end the frame in the same way.
  if (gameState == 0 && !updatePlaying()) return;
  scr_lessons_post_game_update(*this);
  scr_post_game_update(*this);
  if (!scr_store_update(*this)) return;
  scr_title_update(*this);
  scr_tutorial_states_update(*this);
  scr_lesson_one_update(*this);
  scr_belt_up_update(*this);
  scr_transition_update(*this);
  updateCamera();
  scr_sky_streams_update(*this);
  updateLava();
  tempTicker += 0.08;
  // Subtracting a full turn keeps the remainder, where a reset to 0 would make the motion stutter.
  // From 0, 79 steps reach 6.32, which wraps to about 0.037.
  if (tempTicker >= kTwoPi) tempTicker -= kTwoPi;
  // HUD fades, best height and its XP, the XP bar.
  hud_update(*this);
  scr_new_zone_update(*this);
  scr_level_up_banner_update(*this);
  hud_level_up_save(*this);
  scr_settings_update(*this);
  scr_spinner_angles(*this);
  scr_loading_screen_update(*this);
  scr_achievement_menu_update(*this);
  scr_special_popups_update(*this);
  scr_achievement_popup_update(*this);
  scr_purchase_confirmation_update(*this);
}

// ---------------------------------------------------------------------------------------
// Screen-space pass

void obj_ctrl::onDrawGui() {
  plat::gfx::Renderer* g = plat::sys().gfx;
  if (!g) return;
  // The lava strip is taken from the live picture, so it is left out while a transition or a
  // backdrop covers that picture.
  if (transitionScreen == 0 && !scr_backdrop_exists(*this)) {
    const LavaBand band = lavaBand();
    if (band.b > 0) {
      const bool low = global.lowQualityMode == 1;
      g->shaderSet(g->shader(low ? zoneAt(stageShaderIndexLow, stageNumberOn)
                                 : zoneAt(stageShaderIndex, stageNumberOn)));
      // Only the full-quality shader is given these values; the low-quality one runs without them.
      if (!low) {
        g->shaderSetUniform("Time", static_cast<float>(tempTicker));
        g->shaderSetUniform("Depth", static_cast<float>(band.depth));
      }
      // Draws the strip over itself, through the shader, at the same top edge, which works because
      // the surface and this layer were given equal sizes in onCreate.
      g->drawSurfacePart(plat::gfx::kApplicationSurface, 0, band.top, roomW(), band.b, 0,
                         band.top);
      // Must come before the HUD, which would otherwise be drawn through the lava's shader.
      g->shaderReset();
    }
  }
  // From here the order is the stacking order: a later call draws over an earlier one, so the
  // purchase confirmation ends up on top of the rest.
  hud_draw_gui(*this);
  scr_belt_up_draw_gui(*this);
  scr_transition_draw_gui(*this);
  scr_lesson_jump_draw_gui(*this);
  scr_title_draw_gui(*this);
  scr_store_draw_gui(*this);
  scr_post_game_draw_gui(*this);
  scr_level_up_banner_draw_gui(*this);
  scr_settings_draw_gui(*this);
  scr_lessons_post_game_draw_gui(*this);
  scr_loading_screen_draw_gui(*this);
  scr_achievement_menu_draw_gui(*this);
  scr_special_popups_draw_gui(*this);
  scr_achievement_popup_draw_gui(*this);
  scr_purchase_confirmation_draw_gui(*this);
}

// The pedestal scene of the title and the store, in room space.
void obj_ctrl::onDrawEnd() {
  scr_title_draw_scene(*this);
  scr_share_compose(*this);
}

// ---------------------------------------------------------------------------------------
// Pause and zone retry

void scr_launch_settings() {
  obj_ctrl* c = plat::rt().first<obj_ctrl>();
  if (!c) return;
  // Leaving state 0 stops updatePlaying, but the physics world runs on its own and has to be
  // paused separately.
  c->gameState = 1;
  if (plat::sys().physics) plat::sys().physics->setPaused(true);
  c->settingsMenu = 1;
  scr_init_settings(*c);
}

void scr_restart_zone() {
  plat::Runtime& r = plat::rt();
  obj_ctrl* c = r.first<obj_ctrl>();
  // The first zone cannot be retried here: the code below reads the top of the zone before, and
  // index -1 does not exist.
  if (!c || c->stageNumberOn < 1) return;
  const int z = c->stageNumberOn;
  c->gameState = 0;
  // Ghosts of the ended run go before the new character is made, so none of them follows it into
  // the retry.
  for (obj_character_ghost* gh : r.all<obj_character_ghost>()) r.destroy(gh);
  if (plat::Instance* ch =
          ctrl_world::createCharacter(r.room.width / 2, zoneAt(c->stageHeightConverted, z - 1) - 500, 0))
    ctrl_world::setReadyCheck(*ch, 0);

  c->transitionRestart = 1;
  c->postGameRetry = 0;
  c->postGameUIAlpha = 0;
  c->postGameDelay = c->postGameDelayMax;
  plat::gfx::Renderer* g = plat::sys().gfx;
  // Puts the post-game panel back at its place 150 above the middle: on a layer 1920 high that is
  // 960 - 150 = 810.
  c->postGameY = (g ? g->guiHeight() : 1920) / 2.0 - 150;
  if (g && c->postGameSurface >= 0) g->surfaceFree(c->postGameSurface);
  c->postGameSurface = -1;

  scr_transition_start(*c, z);

  ctrl_world::removeBlocksQuietly();
  // The floor of a zone is the top of the one before: retrying zone 2 stands on entry 1, and the
  // character was created 500 above that.
  c->newGroundTop = zoneAt(c->stageHeightConverted, z - 1);
  c->stageNumberOnDisplay = z;
  // Turns the ground's y into a height above the room's bottom, which puts the lava level with the
  // new ground. In a room 20000 high with the ground at 14000 it is 6000.
  c->lavaHeight = r.room.height - c->newGroundTop;
  // Block spawning takes the same ground as its base, so it must follow the change to
  // newGroundTop.
  c->spawnSetY = c->newGroundTop;
  c->stopBlocks = 0;
  c->alarm[1] = 350;
  c->alarm[0] = 20;
}
