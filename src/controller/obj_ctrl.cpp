#include "controller/obj_ctrl.h"

#include <algorithm>
#include <cmath>

#include "common/global.h"
#include "common/sprite_info.h"
#include "controller/fps_test.h"
#include "controller/kinds_used.h"
#include "controller/lesson_one.h"
#include "controller/levelup_banner.h"
#include "controller/options.h"
#include "controller/screen_helpers.h"
#include "controller/settings.h"
#include "controller/share_picture.h"
#include "controller/tutorial_states.h"
#include "controller/world_links.h"
#include "world/diamond_shuriken.h"
#include "world/objective_belt.h"
#include "world/objective_tape.h"
#include "platform/assets/registry.h"
#include "platform/audio/audio.h"
#include "platform/device/device.h"
#include "platform/files/files.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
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

constexpr double kRoomSpeed = 60;
constexpr double kTwoPi = 6.283185307179586;

// Alarms of the controller.
enum Alarm {
  kSpawner = 0,
  kLavaHold = 1,
  kResume = 2,
  kShuriken = 4,
  kAutoLaunch = 5,
  kWatchdog = 6,
  kCloudLoadingClose = 7,
  kRunStart = 8,
  kMusic = 9,
  kLoadingClose = 10,
  kPostRunPopup = 11,
};

plat::Runtime& R() { return plat::rt(); }
double roomW() { return R().room.width; }
double roomH() { return R().room.height; }


// Height of the character's picture less its y origin: how far its feet reach below its
// centre, before the character's scale.
double characterFoot() {
  const auto* s = sprites::info("spr_character");
  return s ? s->height - s->yorig : 0;
}

bool onOs(plat::device::OsType os) {
  plat::device::Device* d = plat::sys().device;
  return d ? d->osType() == os : os == plat::device::OsType::Windows;
}

plat::time::DateTime now() {
  plat::time::Clock* c = plat::sys().clock;
  return c ? c->now() : 0;
}

bool goalInFlyUp() {
  for (obj_objective_belt* b : R().all<obj_objective_belt>())
    if (b->transition != 0) return true;
  return false;
}

void makeFonts() {
  plat::gfx::Renderer* g = plat::sys().gfx;
  if (!g) return;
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
  const double w = std::max(windowW, 1), h = std::max(windowH, 1);
  l.aspect = h / w;
  const bool tall = l.aspect >= 1.77;
  l.guiW = 1080;
  l.guiH = tall ? 1080 * l.aspect : h;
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
  viewH = w * global.aspectRatio;
}

void obj_ctrl::placeView() {
  camX = std::clamp(camX, 0.0, std::max(0.0, roomW() - viewW));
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
    p.audio->loadGroup(plat::audio::kMusicGroup);
    p.audio->loadGroup(plat::audio::kSfxGroup);
  }
  audioMainPlay = 1;
  audioGameplayPlay = 0;
  // 11-12.
  global.floxLoggedIn = 0;
  fullScreenTutorialSecondAnimation = 0;
  alarm[kMusic] = 1;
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
    map.set(ds::clothesKey(0), 1);
    map.set(ds::beltKey(0), 1);
    // Prizes whose pickups were still flying when the game last stopped.
    scr_achievement_pay_owed(map);
    diamondKnown = map.has(ds::kDiamond);
    diamondDisplay = map.check(ds::kDiamond, 0);
    totalTimePlayed = map.check(ds::kTime, ds::kTimeDefault);
    map.save();
  }
  // 17-19. (The platform has no double-tap emulation of a second button to switch off.)
  stopBlocks = 0;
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
  global.aspectRatio = layout.aspect;
  pedistalScaleToSet = 1;
  depth = 5;
  tempTicker = 0;
  global.pixelToFeetScale = 1.0 / 60;
  if (g) {
    g->setGuiSize(static_cast<int>(layout.guiW), static_cast<int>(std::lround(layout.guiH)));
    g->resizeApplicationSurface(g->guiWidth(), g->guiHeight());
  }
  // 22-24.
  if (plat::Instance* c = ctrl_world::createCharacter(
          roomW() / 2, roomH() - 841 - 0.44 * characterFoot(), -5)) {
    c->image_xscale = 2.17;
    c->image_yscale = 2.17;
  }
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
    highScoreSpawn = hasScore && score >= 100 ? score + 1 : -1;
    levelDisplay = map.checkInt(ds::kLevel, 1, 1, ds::kLevelMax);
    xpDisplay = map.check(ds::kXp, ds::kXpDefault);
    xpMaxDisplay = scr_return_level_xp(levelDisplay);
    preRunLevelDisplay = levelDisplay;
    preRunxpDisplay = xpDisplay;
    preRunxpMaxDisplay = xpMaxDisplay;
    currentHeightDisplay = 0;
  }
  scr_build_level_unlocks(*this);
  maxLevel = 14;
  // 28.
  cameraState = 1;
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
  alarm[kPostRunPopup] = -1;
  scr_ds_init(ds::kGameFile);
  if (!R().debugMode) {
    loadingScreen = 1;
    loadingScreenTextTop = 0;
    loadingScreenTextBelow = 0;
    loadingScreenBeginGame = 1;
    alarm[kLoadingClose] = 450;
  }
  global.lowQualityMode = opts::readFlag(opts::kLowQualityMode);
  fpsTestActive = p.files && !opts::has(opts::kLowQualityMode) ? 1 : 0;
  scr_push_notification_cancel_all();

  // A file without the marker was not written by a finished start of this game: drop it.
  if (p.files && p.files->exists(ds::kGameFile)) {
    DsMap map;
    if (!map.has(ds::kGameVerified)) p.files->remove(ds::kGameFile);
  }
  {
    DsMap map;
    map.set(ds::kGameVerified, 1);
    map.save();
  }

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
  if (launches == 1) {
    if (onOs(plat::device::OsType::Android) && p.gameService) p.gameService->signIn();
    noShowLeader = 1;
  }
  if (loggedIn == 1 && p.gameService) p.gameService->signIn();

  global.titleScreenAudio = -1;
  global.gameAudio = -1;
  makeFonts();

  if (p.ads) {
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
  if (!d.is_object()) return;
  auto id = d.find("id");
  if (id == d.end() || !id->is_number() || id->get<double>() != plat::services::kLocalPlayerResult)
    return;
  // A failed sign-in carries no player: it must not mark the player as signed in.
  auto status = d.find("status");
  if (status != d.end() && status->is_number() && status->get<double>() == 0) return;

  global.beenLoggedIn = 1;
  alarm[kWatchdog] = 60;
  scr_ds_replace_file(ds::kGameFile, ds::kLoggedIn, 1);
  scr_achievement_post_held_achievements();
  auto text = [&](const char* key) {
    auto it = d.find(key);
    return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  global.OurName = text("name");
  global.OurId = text("playerid");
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
        alarm[kRunStart] = 1;
        global.autoLaunch = 0;
      }
      break;
    case kWatchdog: signInWatchdog(); break;
    case kCloudLoadingClose:
    case kLoadingClose: scr_loading_screen_close(*this); break;
    case kRunStart: runStart(); break;
    case kMusic: musicAlarm(); break;
    case kPostRunPopup: scr_post_run_popup_choice(*this); break;
    default: break;
  }
}

void obj_ctrl::musicAlarm() {
  if (alarm[kRunStart] > 0) {
    alarm[kMusic] = 1;
    return;
  }
  plat::audio::Audio* a = plat::sys().audio;
  if (!a || !a->groupLoaded(plat::audio::kMusicGroup)) {
    alarm[kMusic] = 10;
    return;
  }
  if (audioMainPlay == 1 && !a->isPlaying(global.titleScreenAudio)) {
    global.titleScreenAudio = a->play("mus_title", 100, true);
    audioMainPlay = 0;
    a->stop(global.gameAudio);
  }
  if (audioGameplayPlay == 1 && !a->isPlaying(global.gameAudio)) {
    a->setGain(global.titleScreenAudio, 0, 400);
    const std::string track = gameState == 6 ? "mus_tutorial" : zoneAt(stageMusic, stageNumberOn);
    global.gameAudio = a->play(track, 100, true);
    audioGameplayPlay = 0;
  }
}

void obj_ctrl::runStart() {
  plat::Platform& p = plat::sys();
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
    gameState = map.has(ds::kTutorialComplete) ? 0 : 6;
  }
  if (gameState == 6) R().create<obj_character_tutorial>(roomW() / 2, roomH() - 400, 8);
  cameraState = 5;
  alarm[kSpawner] = 80;
  alarm[kLavaHold] = 300;
  if (p.audio) {
    p.audio->play("snd_start_button", 75, false);
    if (p.audio->isPlaying(global.titleScreenAudio)) p.audio->stop(global.titleScreenAudio);
  }
  audioGameplayPlay = 1;
  alarm[kMusic] = 1;
  ctrl_world::launchCharacters(global.gravitySet * 500);
}

void obj_ctrl::resumePlay() {
  gameState = 0;
  if (!goalInFlyUp()) stopBlocks = 0;
  alarm[kSpawner] = 30;
  if (plat::sys().physics) plat::sys().physics->setPaused(false);
}

void obj_ctrl::signInWatchdog() {
  if (global.beenLoggedIn != 1) return;
  plat::services::GameService* gs = plat::sys().gameService;
  if (!gs || !gs->signedIn()) {
    global.floxLoggedIn = 0;
    global.beenLoggedIn = 0;
    scr_ds_replace_file(ds::kGameFile, ds::kLoggedIn, 0);
    return;
  }
  if (global.launchLeaderboard == 1) {
    scr_post_scores();
    gs->showLeaderboard();
    global.launchLeaderboard = 0;
  }
  alarm[kWatchdog] = 60;
}

void obj_ctrl::lavaHold() {
  if (transitionScreen != 0 || beltUpDisplay != 0) alarm[kLavaHold] = 120;
}

void obj_ctrl::blockSpawner() {
  alarm[kSpawner] = 5;
  if (transitionScreen != 0 || beltUpDisplay != 0) return;
  plat::Instance* ch = ctrl_world::player();
  if (!ch) {
    alarm[kSpawner] = -1;
    return;
  }
  if (gameState != 0) return;
  const int z = stageNumberOn;

  plat::Instance* last = lastBlock >= 0 ? R().find(lastBlock) : nullptr;
  if (stopBlocks == 1 && (z != stageNumberMax || gameBeat == 0) && spawnSetXCreate != -1 &&
      !last) {
    const double calling = spawnSetYCreateCalling;
    const int belt = zoneAt(stageBelt, z);
    const double width = spawnSetWidthCreate;
    obj_objective_belt* b = R().create<obj_objective_belt>(spawnSetXCreate, spawnSetYCreate + 100, -5);
    b->function = 1;
    b->callingY = calling;
    b->beltSprite = belt;
    b->widthSet = width;
    spawnSetXCreate = -1;
  }

  const double S = std::min(viewY - 500, spawnSetY - 500);
  const double lavaTop = roomH() - lavaHeight;
  if (spawnSetY - ch->y < 1600 &&
      (std::abs(ch->y - S) < 3000 || std::abs((spawnSetY - 500) - lavaTop) < 500)) {
    if (stopBlocks == 0 &&
        (!last || last->y > viewY + ctrl_world::blockHalfHeight(*last))) {
      const int k = static_cast<int>(R().rng.irandom(zoneAt(stageBlockNumber, z) - 1));
      lastBlock = ctrl_world::createBlock(zoneBlockKind(*this, z, k), 0, S, 5);
    }
    alarm[kSpawner] = static_cast<int>(5 + std::abs(ch->y - S) / 400);
  }
}

void obj_ctrl::shurikenSpawn() {
  const double y = viewY - 200;
  if (y > zoneAt(stageHeightConverted, stageNumberOn)) {
    const double x = static_cast<double>(
        R().rng.irandomRange(75, static_cast<long>(roomW()) - 75));
    R().create<obj_diamond_shuriken>(x, y, -2);
    scr_ds_replace_file(ds::kGameFile, ds::kTime, totalTimePlayed);
  } else {
    alarm[kShuriken] = 60;
  }
}

// ---------------------------------------------------------------------------------------
// Update

void obj_ctrl::onUpdate() {
  scr_debug_keys_update(*this);
  scr_share_result_check(*this);
  scr_fps_test_update(*this);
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

bool obj_ctrl::updatePlaying() {
  plat::Platform& p = plat::sys();
  plat::Runtime& r = R();
  const bool blocked =
      beltUpDisplay != 0 || transitionScreen != 0 || fullScreenTutorialSecondAnimation != 0;

  // 1-2. Pause entries.
  bool corner = false, back = false;
  if (p.input) {
    const double gw = p.gfx ? p.gfx->guiWidth() : 1080;
    corner = p.input->held(0) && p.input->guiX(0) >= gw - 250 && p.input->guiX(0) <= gw &&
             p.input->guiY(0) >= 0 && p.input->guiY(0) <= 250;
    back = p.input->keyPressed(plat::input::Key::Backspace);
  }
  if ((corner || back) && !goalInFlyUp() && !blocked) {
    scr_launch_settings();
    return false;
  }
  if (p.device && p.device->paused() && !blocked) {
    scr_launch_settings();
    return false;
  }

  plat::Instance* ch = ctrl_world::player();
  const int z = stageNumberOn;
  // 3. Height-counter shake near the zone's top.
  if (ch) {
    const double d = std::abs(ch->y - zoneAt(stageHeightConverted, z));
    const double a = d == 0 ? 3 : std::min(std::floor(2500 / d), 3.0);
    if (a > 0) {
      heightDisplayXShake += r.rng.irandom(1) ? a : -a;
      heightDisplayYShake += r.rng.irandom(1) ? a : -a;
      heightDisplayXShake = std::clamp(heightDisplayXShake, -15.0, 15.0);
      heightDisplayYShake = std::clamp(heightDisplayYShake, -15.0, 15.0);
    }
    heightDisplayXShake *= 0.95;
    heightDisplayYShake *= 0.95;
  }
  // 4. Boost expiry and the clock-back guard.
  if (doubleShurikens == 1) {
    const plat::time::DateTime t = now();
    if (doubleShurikenEndTime != -1 && plat::time::compare(t, doubleShurikenEndTime) >= 0) {
      doubleShurikens = 0;
      doubleShurikenStartTime = doubleShurikenEndTime = -1;
      DsMap map;
      map.set(ds::kDoubleShurikensEnd, -1);
      map.set(ds::kDoubleShurikensStart, -1);
      map.set(ds::kDoubleShurikens, 0);
      map.save();
    } else if (doubleShurikenStartTime != -1 &&
               plat::time::compare(t, doubleShurikenStartTime) < 0) {
      const double s = plat::time::secondSpan(t, doubleShurikenStartTime);
      {
        DsMap map;
        map.set(ds::kDoubleShurikensStart, plat::time::incSeconds(doubleShurikenStartTime, -s));
        map.set(ds::kDoubleShurikensEnd, plat::time::incSeconds(doubleShurikenEndTime, -s));
        map.save();
      }
      DsMap map;
      doubleShurikenStartTime =
          map.check(ds::kDoubleShurikensStart, ds::kDoubleShurikensStartDefault);
      doubleShurikenEndTime = map.check(ds::kDoubleShurikensEnd, ds::kDoubleShurikensEndDefault);
    }
  }
  // 5. Rainbow meter.
  if (rainbowJumpsLeftDisplay != rainbowJumpsLeft) {
    const double target = rainbowJumpsLeft == 1   ? 40
                          : rainbowJumpsLeft == 2 ? 70
                          : rainbowJumpsLeft == 3 ? 100
                                                  : 0;
    rainbowJumpsNumber = approach(rainbowJumpsNumber, target, 0.1);
    if (std::abs(rainbowJumpsNumber - target) < 0.05) {
      rainbowJumpsNumber = target;
      rainbowJumpsLeftDisplay = rainbowJumpsLeft;
    }
    const double f = rainbowJumpsNumber / 100;
    const double w = sprites::width("spr_level_bar_rainbow_filler");
    rainbowDisplayLeft = w * (1 - f);
    rainbowDisplayWidth = w * f;
  }
  // 6-7. Play clock and the shuriken timer.
  totalTimePlayed += (1.0 + (doubleShurikens == 1 ? 1 : 0)) / kRoomSpeed;
  {
    const double t = totalTimePlayed;
    if (t > 10 && alarm[kShuriken] <= 0) {
      const double period = std::ceil(60 + std::log((t + 1) / 900));
      const double q = t / period;
      if (q - std::floor(q) < 0.001) alarm[kShuriken] = 30;
    }
  }
  // 8. New-best tape, never above the current zone's top.
  if (highScoreSpawn != -1) {
    const double y = roomH() - highScoreSpawn / global.pixelToFeetScale;
    if (transitionScreen == 0 && ch && ctrl_world::movementState(*ch) == 1 && camY < y + 50 &&
        y >= zoneAt(stageHeightConverted, z)) {
      scr_objective_ribbon_create(-sprites::width("spr_objective_peg") / 2, y, "New Highscore!", 0);
      highScoreSpawn = -1;
    }
  }
  // 9. The title's logo and buttons fade out.
  if (mainScreenUIAlpha > 0) mainScreenUIAlpha = std::max(0.0, mainScreenUIAlpha - 0.2);
  // 10. Squash recovery.
  if (ch) {
    for (double* s : {&ch->image_xscale, &ch->image_yscale}) {
      if (*s > 1) {
        *s = approach(*s, 1, 0.15);
        if (std::abs(*s - 1) < 0.01) *s = 1;
      }
    }
  }
  return true;
}

void obj_ctrl::updateCamera() {
  plat::Runtime& r = R();
  const double aspect = global.aspectRatio;
  const double charW = sprites::width("spr_character") * global.setCharacterScale;
  plat::Instance* ch = ctrl_world::player();
  double shake = 0;

  switch (cameraState) {
    case 1: {
      if (loadingScreen != 0) return;
      const double bottom = roomH() - viewH;
      if (camY < bottom) camY = approach(camY, bottom, 0.025) + 2;
      if (camY >= bottom) camY = bottom;
      placeView();
      break;
    }
    case 5: {
      if (!ch || alarm[kResume] > 0) return;
      const double W = charW + 200;
      const double xt = ch->x - W / 2;
      setViewSize(approach(viewW, W + (xt - camX), 0.2));
      const double yt = ch->y - viewH / 2 - 150;
      camX = approach(camX, xt, 0.2);
      camY = approach(camY, yt, 0.2);
      placeView();
      if (std::abs(viewW - W) < 0.05) cameraState = 4;
      break;
    }
    case 4: {
      if (!ch) return;
      setViewSize(approach(viewW, 1080, 0.1));
      camX = approach(camX, ch->x - viewW / 2, 0.1);
      camY = approach(camY, ch->y - viewH / 1.75 - 150, 0.2);
      placeView();
      if (std::abs(viewW - 1080) < 0.05) cameraState = 0;
      break;
    }
    case 0: {
      if (ch) {
        setViewSize(viewW == 1080 ? 1080 : 1080 + 0.2 * (viewW - 1080));
        camX = approach(camX, ch->x - viewW / 2, 0.2);
        camY = approach(camY, ch->y - viewH / 1.75 - 150, 0.2);
        placeView();
      }
      if (camShakeTotal > 0) {
        camShakeTotal *= 0.95;
        if (camShakeTotal <= 0.05) camShakeTotal = 0;
        camShakeX += r.rng.irandom(1) ? camShakeTotal : -camShakeTotal;
        camShakeX = std::clamp(camShakeX, -15.0, 15.0);
      }
      camShakeX *= 0.95;
      shake = camShakeX;
      break;
    }
    case 6: {
      obj_character_tutorial* guide = r.first<obj_character_tutorial>();
      if (!guide || alarm[kResume] > 0) return;
      const double W = charW + 400;
      const double xt = std::min(guide->x - W / 2 + 185, roomW());
      setViewSize(approach(viewW, std::min(W + xt - camX, roomW()), 0.2));
      const double yt = guide->y - viewH / 2 - 150;
      camX = approach(camX, xt, 0.2);
      camY = approach(camY, yt, 0.2);
      placeView();
      break;
    }
    case 7: {
      obj_character_tutorial* guide = r.first<obj_character_tutorial>();
      if (!guide) {
        cameraState = 0;
        return;
      }
      setViewSize(approach(viewW, 1080, 0.2));
      camX = approach(camX, guide->x - viewW / 2, 0.2);
      camY = approach(camY, guide->y - viewH / 1.75 - 150, 0.2);
      placeView();
      if (std::abs(viewW - 1080) < 0.05) cameraState = 0;
      break;
    }
    default: return;
  }
  (void)aspect;
  viewX = camX;
  viewY = camY + shake;
  if (plat::gfx::Renderer* g = plat::sys().gfx) g->setView(viewX, viewY, viewW, viewH);
}

void obj_ctrl::updateLava() {
  plat::Instance* ch = ctrl_world::player();
  if (gameState != 0 || cameraState != 0 || transitionScreen != 0 || beltUpDisplay != 0 || !ch)
    return;
  if (!(roomH() - lavaHeight > spawnSetY)) return;
  const int z = stageNumberOn;
  const double aspect = global.aspectRatio;

  if (alarm[kLavaHold] <= 0) {
    const double s = roomH() - lavaHeight > ch->y + viewH / 2 ? 1 : 0;
    lavaHeight += lavaSpeed + 4 * std::floor(stagnationTime / 450) * s;
    stagnationTime += 1;
    lavaSpeed = std::min(lavaSpeed + zoneAt(stageAcceleration, z), zoneAt(stageMaxVelocity, z));
    zoneAt(stageDamage, z) += zoneAt(stageDamageAcceleration, z);
  }
  const double half = 1080 * aspect * 0.5;
  const double B = std::max({viewY + viewH, ch->y + half, spawnSetY + half}) +
                   zoneAt(stageZonePadding, z);
  const double T = roomH() - B;
  if (lavaHeight < T)
    lavaHeight = std::min({T, roomH() - zoneAt(stageHeightConverted, z), roomH() - spawnSetY});
}

// ---------------------------------------------------------------------------------------
// Screen-space pass

obj_ctrl::LavaBand obj_ctrl::lavaBand() const {
  LavaBand band;
  const double L = roomH() - lavaHeight;
  const double V = viewY + viewH;
  band.r = V - L;
  plat::gfx::Renderer* g = plat::sys().gfx;
  const double targetH = g ? g->applicationSurfaceHeight() : viewH;
  // A character can sink far below the lava's top; the band never leaves the render target.
  band.b = std::min(std::max(band.r, 0.0), std::max(targetH, 0.0));
  band.top = targetH - band.b;
  band.depth = band.r > 0 ? std::min(std::pow(1500 / band.r, 1.4), 1.0) : 1;
  return band;
}

void obj_ctrl::onDrawGui() {
  plat::gfx::Renderer* g = plat::sys().gfx;
  if (!g) return;
  if (transitionScreen == 0 && !scr_backdrop_exists(*this)) {
    const LavaBand band = lavaBand();
    if (band.b > 0) {
      const bool low = global.lowQualityMode == 1;
      g->shaderSet(g->shader(low ? zoneAt(stageShaderIndexLow, stageNumberOn)
                                 : zoneAt(stageShaderIndex, stageNumberOn)));
      if (!low) {
        g->shaderSetUniform("Time", static_cast<float>(tempTicker));
        g->shaderSetUniform("Depth", static_cast<float>(band.depth));
      }
      g->drawSurfacePart(plat::gfx::kApplicationSurface, 0, band.top, roomW(), band.b, 0,
                         band.top);
      g->shaderReset();
    }
  }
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
  c->gameState = 1;
  if (plat::sys().physics) plat::sys().physics->setPaused(true);
  c->settingsMenu = 1;
  scr_init_settings(*c);
}

void scr_restart_zone() {
  plat::Runtime& r = plat::rt();
  obj_ctrl* c = r.first<obj_ctrl>();
  if (!c || c->stageNumberOn < 1) return;
  const int z = c->stageNumberOn;
  c->gameState = 0;
  for (obj_character_ghost* gh : r.all<obj_character_ghost>()) r.destroy(gh);
  if (plat::Instance* ch =
          ctrl_world::createCharacter(r.room.width / 2, zoneAt(c->stageHeightConverted, z - 1) - 500, 0))
    ctrl_world::setReadyCheck(*ch, 0);

  c->transitionRestart = 1;
  c->postGameRetry = 0;
  c->postGameUIAlpha = 0;
  c->postGameDelay = c->postGameDelayMax;
  plat::gfx::Renderer* g = plat::sys().gfx;
  c->postGameY = (g ? g->guiHeight() : 1920) / 2.0 - 150;
  if (g && c->postGameSurface >= 0) g->surfaceFree(c->postGameSurface);
  c->postGameSurface = -1;

  scr_transition_start(*c, z);

  ctrl_world::removeBlocksQuietly();
  c->newGroundTop = zoneAt(c->stageHeightConverted, z - 1);
  c->stageNumberOnDisplay = z;
  c->lavaHeight = r.room.height - c->newGroundTop;
  c->spawnSetY = c->newGroundTop;
  c->stopBlocks = 0;
  c->alarm[1] = 350;
  c->alarm[0] = 20;
}
