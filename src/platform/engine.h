#pragma once
// Builds every platform part, installs them for the game (plat::sys()) and runs the frame loop,
// in a window or headless. The game fills the room (its placed instances) between construction
// and the first frame; the engine knows nothing of the game itself.
//
//   plat::Engine engine(options);
//   game_setup_room(engine.runtime());
//   return engine.run();
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/runtime.h"
#include "platform/device/device.h"

namespace plat {

namespace files { class Files; }
namespace time { class Clock; class ManualClock; }
namespace input { class Input; class ScriptedInput; }
namespace assets { class Registry; }
namespace gfx { class Renderer; class Recorder; class GlRenderer; }
namespace audio { class Audio; class RecorderAudio; }
namespace physics { class World; }
namespace net { class Http; }
namespace services {
class DesktopMessageBox;
class DesktopNumberDialog;
class DesktopGameService;
class DesktopRewardedVideo;
class DesktopAnalytics;
class DesktopNotifications;
class DesktopShareSheet;
}  // namespace services
class Settings;

struct EngineOptions {
  bool headless = false;          // no window: recording renderer and audio, scripted input
  long frames = -1;               // stop after this many frames (-1: until the window closes)
  std::filesystem::path dataDir;  // empty: $XDG_DATA_HOME/tumblecrest
  std::string inputFile;          // scripted input (see docs/input-format.md)
  std::string screenshot;         // with frames: write the last frame's picture here (PNG)
  std::string notificationTag;    // launched by opening the local notification with this tag
  std::optional<std::uint64_t> seed;  // fixed seed for every reseed of the game's generator
  bool manualClock = false;       // date-times from a clock that only tests move
  std::optional<double> clockStart;  // with manualClock: its first date-time (seconds, UTC)
  bool unthrottled = false;       // don't wait for 1/60 s between frames (benchmarks)
  bool debug = false;             // the platform's debug mode
  int windowWidth = 540, windowHeight = 960;
  device::OsType os = device::OsType::Windows;
};

class Engine {
 public:
  explicit Engine(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // False when a part could not be made (the reason is in error()).
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  Runtime& runtime() { return *runtime_; }
  const EngineOptions& options() const { return options_; }

  // One frame: window events, the runtime's frame, pacing. False once the game should stop.
  bool step();
  // Frames until the window closes, the game ends, SIGINT or SIGTERM arrives or
  // options.frames have run; writes the screenshot when asked. A quit (all but running out
  // of frames) then ends the room as a room restart does. Returns the process's exit status.
  int run();
  // True once a closed window or a stop signal has asked the loop to quit.
  bool quitRequested() const { return quit_; }
  // Quits as a closed window does, for whoever drives step() by hand: the room ends as a room
  // restart ends it (its room-end saves run) and step() returns false from now on.
  void quit();

  files::Files& files() { return *files_; }
  input::Input& input() { return *input_; }
  device::Device& device() { return *device_; }
  gfx::Renderer& gfx() { return *renderer_; }
  audio::Audio& audio() { return *audio_; }
  physics::World& physics() { return *physics_; }
  net::Http& http() { return *http_; }
  Settings& settings() { return *settings_; }
  const assets::Registry& assets() const { return *registry_; }
  time::Clock& clock() { return *clock_; }

  // Headless parts, for tests (null when the engine runs in a window).
  gfx::Recorder* recorder() { return recorder_; }
  audio::RecorderAudio* audioRecorder() { return audioRecorder_; }
  input::ScriptedInput* scriptedInput() { return scripted_; }
  time::ManualClock* manualClock() { return manual_; }
  gfx::GlRenderer* glRenderer() { return gl_; }

  services::DesktopMessageBox& messages() { return *messages_; }
  services::DesktopNumberDialog& numberDialog() { return *numberDialog_; }
  services::DesktopGameService& gameService() { return *gameService_; }
  services::DesktopRewardedVideo& ads() { return *ads_; }
  services::DesktopAnalytics& analytics() { return *analytics_; }
  services::DesktopNotifications& notifications() { return *notifications_; }
  services::DesktopShareSheet& share() { return *share_; }

  bool writeScreenshot(const std::string& path);

 private:
  struct Window;
  class Overlay;
  class FileFlush;
  void pumpWindowEvents();
  void pace();
  void quitRoom();

  EngineOptions options_;
  std::string error_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<files::Files> files_;
  std::unique_ptr<time::Clock> clock_;
  time::ManualClock* manual_ = nullptr;
  std::unique_ptr<device::Device> device_;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<assets::Registry> registry_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<input::Input> input_;
  input::ScriptedInput* scripted_ = nullptr;
  std::unique_ptr<net::Http> http_;
  std::unique_ptr<services::DesktopMessageBox> messages_;
  std::unique_ptr<services::DesktopNumberDialog> numberDialog_;
  std::unique_ptr<services::DesktopGameService> gameService_;
  std::unique_ptr<services::DesktopRewardedVideo> ads_;
  std::unique_ptr<services::DesktopAnalytics> analytics_;
  std::unique_ptr<services::DesktopNotifications> notifications_;
  std::unique_ptr<services::DesktopShareSheet> share_;
  std::unique_ptr<audio::Audio> audio_;
  audio::RecorderAudio* audioRecorder_ = nullptr;
  std::unique_ptr<physics::World> physics_;
  std::unique_ptr<Overlay> overlay_;
  std::unique_ptr<FileFlush> fileFlush_;
  std::unique_ptr<gfx::Renderer> renderer_;
  gfx::Recorder* recorder_ = nullptr;
  gfx::GlRenderer* gl_ = nullptr;
  bool quit_ = false;
  std::uint64_t lastTicks_ = 0;
};

}  // namespace plat
