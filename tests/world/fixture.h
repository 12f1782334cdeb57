#pragma once
// A headless world per test: the runtime, files in a temporary directory, the recording
// renderer and audio, input, a physics world with the world's contact rules, and a controller
// whose handlers do nothing, so the test sets exactly the fields the world reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "common/global.h"
#include "controller/obj_ctrl.h"
#include "platform/assets/registry.h"
#include "platform/audio/recorder_audio.h"
#include "platform/files/files.h"
#include "platform/gfx/recorder.h"
#include "platform/input/input.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "support/temp_dir.h"
#include "world/blocks.h"
#include "world/character.h"
#include "world/contacts.h"
#include "world/walls.h"

// Every analytics event, in order.
class RecordingAnalytics : public plat::services::Analytics {
 public:
  void start(const std::string&) override {}
  bool started() const override { return true; }
  void event(const std::string& category, const std::string& action) override {
    events.push_back({category, action, "", 0, false});
  }
  void event(const std::string& category, const std::string& action, const std::string& label,
             double value) override {
    events.push_back({category, action, label, value, true});
  }
  std::vector<plat::services::AnalyticsEvent> events;
};

// The controller's fields without its behaviour.
class QuietCtrl : public obj_ctrl {
 public:
  void onCreate() override {}
  void onGameStart() override {}
  void onDestroy() override {}
  void onRoomEnd() override {}
  void onAlarm(int) override {}
  void onUpdate() override {}
  void onDrawGui() override {}
  void onAsync(const plat::AsyncEvent&) override {}
};

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = std::make_unique<plat::Runtime>();
    runtime_->rng.fixSeed(12345);
    runtime_->printStream = &printed;
    registry_ = std::make_unique<plat::assets::Registry>(plat::assets::Registry::fromBuild());
    registry_->setErrorStream(&assetErrors);
    files_ = std::make_unique<plat::files::Files>(dir_);
    gfx_ = makeRenderer(*registry_);
    ASSERT_NE(gfx_, nullptr);
    std::ostringstream log;
    audio_ = std::make_unique<plat::audio::RecorderAudio>(plat::audio::loadSoundTable(
        std::string(TUMBLECREST_ASSET_DIR) + "/manifest/sounds.json", TUMBLECREST_ASSET_DIR, log));
    audio_->setMessageStream(&assetErrors);
    audio_->loadGroup(plat::audio::kSfxGroup);
    input_ = std::make_unique<plat::input::Input>();
    runtime_->addHooks(input_.get());
    runtime_->addHooks(gfx_.get());
    runtime_->addHooks(audio_.get());
    physics_ = std::make_unique<plat::physics::World>(*runtime_);
    scr_register_contacts(*physics_);
    plat::Platform p;
    p.files = files_.get();
    p.gfx = gfx_.get();
    p.assets = registry_.get();
    p.audio = audio_.get();
    p.input = input_.get();
    p.physics = physics_.get();
    p.analytics = &analytics;
    plat::install(p);
    resetGlobals();

    ctrl = runtime_->create<QuietCtrl>(0, 0);
    scr_build_zone_table(*ctrl, H(), 1);
    ctrl->gameState = 0;
    ctrl->cameraState = 0;
    ctrl->lavaHeight = 0;
    ctrl->spawnSetY = H();
    ctrl->groundHeightBottom = groundEdge();
    setView(H() - 1920);
  }

  // The recording renderer; a test of real pixels makes the OpenGL one instead.
  virtual std::unique_ptr<plat::gfx::Renderer> makeRenderer(const plat::assets::Registry& reg) {
    return std::make_unique<plat::gfx::Recorder>(reg);
  }

  void TearDown() override {
    plat::install(plat::Platform{});
    physics_.reset();
    runtime_->removeHooks(audio_.get());
    runtime_->removeHooks(gfx_.get());
    runtime_->removeHooks(input_.get());
    runtime_.reset();
    audio_.reset();
    gfx_.reset();
    input_.reset();
    files_.reset();
    registry_.reset();
  }

  double H() const { return runtime_->room.height; }
  double W() const { return runtime_->room.width; }
  // The blossom ground's edge when the first slab stands at the room's bottom.
  double groundEdge() const { return H() - global.worldWallHeight + 50; }

  void setView(double top) {
    gfx_->setView(0, top, 1080, 1920);
    input_->setView(0, top, 1080, 1920);
  }
  void frame() { runtime_->frame(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) runtime_->frame();
  }

  obj_world_wall* ground() { return runtime_->create<obj_world_wall>(W() / 2, H(), 4); }
  // A character whose body exists, standing at x on the ground (settled for a few frames).
  obj_character* player(double x, int level = 1) {
    ctrl->levelDisplay = level;
    auto* c = runtime_->create<obj_character>(x, groundEdge() - 68, -5);
    frames(2);
    return c;
  }
  // A falling block of the 250 px picture at (x, y), its x kept.
  obj_square* block(double x, double y, const char* picture = "spr_block_blossom_1") {
    auto* b = runtime_->create<obj_square>(x, y, -5);
    b->alarm[4] = -1;
    b->sprite_index = registry_->sprite(picture);
    b->image_index = 0;
    return b;
  }
  // Whether the instance still exists, without reading it (a removed one has been freed).
  bool live(const plat::Instance* p) const {
    for (auto* i : runtime_->all<plat::Instance>())
      if (i == p) return true;
    return false;
  }
  std::vector<obj_square*> landed() {
    std::vector<obj_square*> out;
    for (auto* s : runtime_->all<obj_square>())
      if (s->stickyMode == 1) out.push_back(s);
    return out;
  }
  plat::physics::World& phys() { return *physics_; }
  plat::gfx::Renderer& gfx() { return *gfx_; }
  // The draw calls of the last frame (the recording renderer keeps them until the next one).
  std::vector<plat::gfx::DrawCall> calls(plat::gfx::DrawCall::Kind kind) const {
    std::vector<plat::gfx::DrawCall> out;
    for (const auto& c : gfx_->calls())
      if (c.kind == kind) out.push_back(c);
    return out;
  }
  plat::audio::RecorderAudio& audio() { return *audio_; }
  plat::input::Input& input() { return *input_; }
  plat::files::Files& files() { return *files_; }
  plat::Runtime& rt() { return *runtime_; }
  const plat::assets::Registry& assets() { return *registry_; }

  QuietCtrl* ctrl = nullptr;
  RecordingAnalytics analytics;
  std::ostringstream printed, assetErrors;

 private:
  TempDir temp_;
  std::filesystem::path dir_ = temp_.path;
  std::unique_ptr<plat::Runtime> runtime_;
  std::unique_ptr<plat::assets::Registry> registry_;
  std::unique_ptr<plat::files::Files> files_;
  std::unique_ptr<plat::gfx::Renderer> gfx_;
  std::unique_ptr<plat::audio::RecorderAudio> audio_;
  std::unique_ptr<plat::input::Input> input_;
  std::unique_ptr<plat::physics::World> physics_;
};
