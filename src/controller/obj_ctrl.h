#pragma once
// The controller: the one instance that runs the game. Its fields are the shared state of a
// run; world objects read them every frame and write a few. Each screen keeps its own fields
// in a state struct beside its code (controller/screens.h), which obj_ctrl inherits, so every
// field keeps its name.
//
// Initial values here are those of a freshly created controller; the create handler sets the
// ones that depend on the room, the window or the profile.
#include <string>

#include "controller/backdrop.h"
#include "controller/debug_keys.h"
#include "controller/hud.h"
#include "controller/reward_popup.h"
#include "controller/screens.h"
#include "controller/sky.h"
#include "controller/zone_table.h"
#include "platform/core/instance.h"
#include "profile/achievements_menu.h"

class obj_ctrl : public plat::Instance,
                 public ZoneTableState,
                 public FpsTestState,
                 public DebugKeysState,
                 public SettingsState,
                 public BeltUpState,
                 public TransitionState,
                 public LessonState,
                 public HudState,
                 public HudBarState,
                 public StoreState,
                 public LoadingState,
                 public PopupState,
                 public AchievementMenuState,
                 public RewardPopupState,
                 public PostGameState,
                 public BackdropState,
                 public SkyState,
                 public TitleState {
 public:
  // Game and view state.
  int gameState = 3;    // 0 playing, 1 paused, 2 store, 3 title, 4 post-game, 5/6 tutorial
  int cameraState = 1;  // 0 follow, 1 intro pan, 4 zoom out, 5 zoom in, 6/7 tutorial
  double camX = 0, camY = 0;
  double camShakeX = 0, camShakeTotal = 0;
  // The view as last placed (room space, shake included); the camera modes change its size.
  double viewX = 0, viewY = 0, viewW = 1080, viewH = 1920;
  double tempTicker = 0;
  double newGroundTop = 0;
  double groundHeightBottom = 0;

  // Zone and lava.
  int stageNumberOn = 0;
  int stageNumberOnDisplay = 0;
  int stageNumberMax = 4;
  int stageStarting = 1;
  int gameBeat = 0;
  double lavaHeight = 0;
  double lavaSpeed = 0.5;
  double stagnationTime = 0;

  // Blocks and the zone goal; landing blocks write these.
  int stopBlocks = 0;
  int lastBlock = -1;
  double spawnSetY = 0;
  double spawnSetXCreate = -1, spawnSetYCreate = -1, spawnSetYCreateCalling = -1;
  double spawnSetWidthCreate = 1;

  // Profile mirrors.
  int levelDisplay = 1;
  double xpDisplay = 0, xpMaxDisplay = 0;
  int preRunLevelDisplay = 1;
  double preRunxpDisplay = 0, preRunxpMaxDisplay = 0;
  int maxLevel = 14;
  bool diamondKnown = false;  // "Diamond" may be absent: diamondDisplay then holds no value
  double diamondDisplay = 0;
  double totalTimePlayed = 0;
  double highScoreSpawn = -1;
  int doubleShurikens = 0;
  double doubleShurikenStartTime = -1, doubleShurikenEndTime = -1;
  int newDisplayStore = 0;

  // Run values.
  double maxHeight = 0, maxHeightDisplay = 0, currentHeightDisplay = 0;
  int rainbowJumpsLeft = 0, rainbowJumpsLeftDisplay = 0;
  double rainbowJumpsNumber = 0, rainbowDisplayLeft = 0, rainbowDisplayWidth = 0;
  double heightDisplayXShake = 0, heightDisplayYShake = 0;
  int displayLevelUp = 0;
  double climbkingCounted = 0;  // feet of this room's runs already counted to "climbking"

  // Audio and services.
  int audioMainPlay = 1, audioGameplayPlay = 0;
  int noShowLeader = 0;
  int pushHasHappened = 0;
  int shareLaunch = 0, shareWaiting = 0;

  // Particles made at creation (handles from the drawing layer; -1 none).
  int explosionSystem = -1, partTypeExplosion = -1;

  // Handlers.
  void onCreate() override;
  void onGameStart() override;
  void onDestroy() override;
  void onRoomEnd() override;
  void onAlarm(int index) override;
  void onUpdate() override;
  void onDraw() override;  // the sky
  void onDrawEnd() override;
  void onDrawGui() override;
  void onAsync(const plat::AsyncEvent& event) override;

  // Pieces of the update handler and the alarms, public for the screens and for tests.
  // Returns false when the frame's update handler ends early (the pause entry).
  bool updatePlaying();
  void updateCamera();
  void updateLava();
  void blockSpawner();   // alarm 0
  void lavaHold();       // alarm 1
  void resumePlay();     // alarm 2
  void shurikenSpawn();  // alarm 4
  void runStart();       // alarm 8
  void musicAlarm();     // alarm 9
  void signInWatchdog(); // alarm 6

  // The lava pass's band: visible height b (clamped to the render target) and "Depth".
  struct LavaBand {
    double r = 0, b = 0, top = 0, depth = 1;
  };
  LavaBand lavaBand() const;

  // The screen-space layer and view sizes for a window, by the rule of the create handler.
  struct Layout {
    double aspect = 0, guiW = 0, guiH = 0, viewW = 0, viewH = 0;
  };
  static Layout layoutFor(int windowW, int windowH, bool windows);

 private:
  void placeView();
  void setViewSize(double w);
  void saveXpAndTime();
};

// Pauses into the settings menu (controller scope).
void scr_launch_settings();
// The paid retry of the current zone (stageNumberOn at least 1).
void scr_restart_zone();
