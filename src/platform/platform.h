#pragma once
// Where game code finds the platform's parts. The binary (or a test) builds the parts, fills a
// Platform and installs it; every field may be null in a test that does not need that part.
namespace plat {
namespace files { class Files; }
namespace time { class Clock; }
namespace input { class Input; }
namespace device { class Device; }
namespace gfx { class Renderer; }
namespace assets { class Registry; }
namespace audio { class Audio; }
namespace physics { class World; }
namespace net { class Http; }
namespace services {
class MessageBox;
class NumberDialog;
class GameService;
class RewardedVideo;
class Analytics;
class Notifications;
class ShareSheet;
}  // namespace services
class Settings;

struct Platform {
  files::Files* files = nullptr;
  time::Clock* clock = nullptr;
  input::Input* input = nullptr;
  device::Device* device = nullptr;
  gfx::Renderer* gfx = nullptr;
  assets::Registry* assets = nullptr;
  audio::Audio* audio = nullptr;
  physics::World* physics = nullptr;
  net::Http* http = nullptr;
  Settings* settings = nullptr;
  services::MessageBox* messages = nullptr;
  services::NumberDialog* numberDialog = nullptr;
  services::GameService* gameService = nullptr;
  services::RewardedVideo* ads = nullptr;
  services::Analytics* analytics = nullptr;
  services::Notifications* notifications = nullptr;
  services::ShareSheet* share = nullptr;
};

// The installed platform; an empty one until install() is called.
Platform& sys();
void install(const Platform& p);

}  // namespace plat
