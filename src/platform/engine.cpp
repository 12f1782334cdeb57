#include "platform/engine.h"

#include <SDL.h>

#include <signal.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <csignal>
#include <iostream>
#include <thread>

#include "platform/assets/registry.h"
#include "platform/audio/mixer_audio.h"
#include "platform/audio/recorder_audio.h"
#include "platform/core/quote.h"
#include "platform/files/files.h"
#include "platform/gfx/decoder.h"
#include "platform/gfx/gl_renderer.h"
#include "platform/gfx/image.h"
#include "platform/gfx/recorder.h"
#include "platform/input/input.h"
#include "platform/input/sdl_input.h"
#include "platform/net/http.h"
#include "platform/physics/world.h"
#include "platform/platform.h"
#include "platform/services/analytics.h"
#include "platform/services/game_service.h"
#include "platform/services/message_box.h"
#include "platform/services/number_dialog.h"
#include "platform/services/notifications.h"
#include "platform/services/rewarded_video.h"
#include "platform/services/share_sheet.h"
#include "platform/settings/settings.h"
#include "platform/time/datetime.h"

namespace plat {

namespace {
// Set by SIGINT or SIGTERM while the frame loop runs; the loop then quits as a closed window does.
volatile std::sig_atomic_t g_stopSignal = 0;
extern "C" void onStopSignal(int sig) { g_stopSignal = sig; }

// SIGINT and SIGTERM ask the loop to stop for as long as this lives (SDL's own handlers, when
// a window is open, are put back afterwards). A stop belongs to the run it ended: it is cleared
// when the run's handlers go, so a later engine in the same process steps as it should.
class StopSignals {
 public:
  StopSignals() {
    g_stopSignal = 0;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    g_stopSignal = 0;
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction oldInt_ {}, oldTerm_ {};
};
}  // namespace

struct Engine::Window {
  std::unique_ptr<gfx::GlWindow> gl;
};

// Draws what the desktop stand-ins show over the game: the message box's texts, the number
// dialog and the rewarded video's clip. It runs at the end of the screen-space pass, before
// the frame is shown.
class Engine::Overlay : public FrameHooks {
 public:
  Overlay(gfx::Renderer& r, services::DesktopMessageBox& m, services::DesktopRewardedVideo& a,
          services::DesktopNumberDialog& n)
      : r_(r), messages_(m), ads_(a), dialog_(n) {}

  void endFrame() override {
    const auto clip = ads_.clip();
    const auto& shown = messages_.shown();
    const auto* asking = dialog_.current();
    if (!clip.showing && shown.empty() && !asking) return;
    if (font_ < 0) {
      // The outlined capitals with every other printable character a message may carry (paths,
      // punctuation), in the glyph order and separation their manifest entry gives.
      const int spr = r_.sprite("spr_font_message");
      if (const auto* f = r_.registry().fontForSprite(spr))
        font_ = r_.fontAddSprite(spr, f->glyphs, true, f->separation);
    }
    const double w = r_.guiWidth(), h = r_.guiHeight();
    const int oldFont = r_.font();
    const auto oldH = r_.halign();
    const auto oldV = r_.valign();
    const auto oldColour = r_.colour();
    const double oldAlpha = r_.alpha();
    r_.setFont(font_);
    r_.setHAlign(gfx::HAlign::Center);
    r_.setVAlign(gfx::VAlign::Middle);
    r_.setColour(gfx::c_white);
    r_.setAlpha(1);
    if (clip.showing) {
      // A stand-in for a rewarded video: a dark screen with a bar that fills as it plays.
      r_.drawRectangleGradient(0, 0, w, h, gfx::makeColour(20, 24, 48), gfx::makeColour(60, 20, 70), 1);
      r_.drawText(w / 2, h / 2 - 120, "REWARDED VIDEO");
      r_.drawRectangle(140, h / 2, w - 140, h / 2 + 40, gfx::makeColour(80, 80, 100), 1);
      r_.drawRectangle(140, h / 2, 140 + (w - 280) * clip.progress, h / 2 + 40, gfx::makeColour(255, 200, 40), 1);
    }
    constexpr double kScale = 0.55;
    double y = 90;
    for (const auto& m : shown) {
      const std::string text = drawable(m.text);
      const std::string wrapped = wrap(text, (w - 200) / kScale);
      const double h = r_.stringHeight(wrapped) * kScale + 60;
      r_.drawRectangle(60, y, w - 60, y + h, gfx::c_black, 0.75);
      r_.drawTextTransformed(w / 2, y + h / 2, wrapped, kScale, kScale, 0);
      y += h + 20;
    }
    if (asking) {
      // The caption over a box holding what has been typed, with a cursor after it.
      const std::string caption = drawable(asking->caption);
      const double top = h / 2 - 160, bottom = h / 2 + 160;
      r_.drawRectangle(80, top, w - 80, bottom, gfx::c_black, 0.85);
      r_.drawTextTransformed(w / 2, top + 80, caption, kScale, kScale, 0);
      r_.drawRectangle(160, h / 2 + 10, w - 160, h / 2 + 110, gfx::makeColour(60, 60, 80), 1);
      r_.drawTextTransformed(w / 2, h / 2 + 60, asking->text + "-", kScale, kScale, 0);
    }
    r_.setFont(oldFont);
    r_.setHAlign(oldH);
    r_.setVAlign(oldV);
    r_.setColour(oldColour);
    r_.setAlpha(oldAlpha);
  }

 private:
  // The text in capitals, with any character the font has no glyph for (a byte of a name
  // outside ASCII, say) shown as "?" rather than dropped.
  std::string drawable(const std::string& text) const {
    const gfx::Font* f = r_.fontInfo(font_);
    std::string out = text;
    for (auto& c : out) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (f && c != '\n' && f->glyphs.find(c) == std::string::npos) c = '?';
    }
    return out;
  }

  // Breaks the text at blanks (and where it breaks lines itself) so no line is wider than
  // `width` in the current font; a word wider than that (a long path) is cut, after a "/" where
  // one allows it.
  std::string wrap(const std::string& text, double width) const {
    std::string out, line, word;
    auto endLine = [&] {
      out += (out.empty() ? "" : "\n") + line;
      line.clear();
    };
    auto flush = [&](const std::string& w) {
      const std::string tried = line.empty() ? w : line + " " + w;
      if (!line.empty() && r_.stringWidth(tried) > width) {
        endLine();
        line = w;
      } else {
        line = tried;
      }
    };
    auto flushWord = [&] {
      while (word.size() > 1 && r_.stringWidth(word) > width) {
        std::size_t n = 1;
        while (n < word.size() && r_.stringWidth(word.substr(0, n + 1)) <= width) ++n;
        const std::size_t slash = word.rfind('/', n - 1);
        if (slash != std::string::npos && slash > 0) n = slash + 1;
        if (!line.empty()) endLine();
        line = word.substr(0, n);
        endLine();
        word.erase(0, n);
      }
      if (!word.empty()) flush(word);
      word.clear();
    };
    for (char c : text) {
      if (c == ' ') {
        flushWord();
      } else if (c == '\n') {
        flushWord();
        endLine();
      } else {
        word += c;
      }
    }
    flushWord();
    if (!line.empty()) endLine();
    return out;
  }

  gfx::Renderer& r_;
  services::DesktopMessageBox& messages_;
  services::DesktopRewardedVideo& ads_;
  services::DesktopNumberDialog& dialog_;
  int font_ = -1;
};

// The files layer keeps the profile in memory; this makes each frame's changes durable once the
// frame (and any room end it asked for) is over.
class Engine::FileFlush : public FrameHooks {
 public:
  explicit FileFlush(files::Files& f) : files_(f) {}
  void frameDone() override { files_.flush(); }

 private:
  files::Files& files_;
};

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
  runtime_ = std::make_unique<Runtime>();
  runtime_->debugMode = options_.debug;
  if (options_.seed) runtime_->rng.fixSeed(*options_.seed);
  else runtime_->rng.randomize();

  const auto dir = options_.dataDir.empty() ? files::defaultDataDir() : options_.dataDir;
  try {
    files_ = std::make_unique<files::Files>(dir);
  } catch (const std::exception& e) {
    error_ = "cannot use the data directory " + plat::quoted(dir.string(), 160) + ": " + e.what();
    return;
  }
  // The in-memory profile must be the only writer of its file.
  if (!files_->lockDir()) {
    error_ = "the game is already running with that folder: " + plat::quoted(dir.string(), 160);
    files_.reset();
    return;
  }
  files_->setWriteBehind(true);
  files_->setReporter([this](const std::string& text) {
    std::cerr << "tumblecrest: " << text << "\n";
    if (messages_) messages_->show(text);
  });

  if (options_.manualClock) {
    auto m = options_.clockStart ? std::make_unique<time::ManualClock>(*options_.clockStart)
                                 : std::make_unique<time::ManualClock>();
    manual_ = m.get();
    clock_ = std::move(m);
  } else {
    clock_ = std::make_unique<time::SystemClock>();
  }

  device_ = std::make_unique<device::Device>(options_.headless ? device::Device::UrlMode::Record : device::Device::UrlMode::Open);
  device_->setOsType(options_.os);
  device_->setWindowSize(options_.windowWidth, options_.windowHeight);
  device_->setDisplaySize(options_.windowWidth, options_.windowHeight);
  // Headless frames take no wall-clock time worth measuring: a busy machine (or a sanitizer
  // build) must not look like a slow device to the game.
  device_->setMeasuring(!options_.headless);

  settings_ = std::make_unique<Settings>(Settings::loadForGame(dir));
  registry_ = std::make_unique<assets::Registry>(assets::Registry::fromBuild());

  // The first frames' pictures decode on other cores while the window and the driver start.
  std::unique_ptr<gfx::PictureDecoder> decoder;
  if (!options_.headless) {
#if defined(__GLIBC__)
    // Pictures, their textures and the driver's copies are large and come and go as screens
    // open and close. A fixed threshold keeps blocks of 256 KiB and more in their own mappings,
    // so freeing one gives its memory back at once; glibc would otherwise raise the threshold
    // after the first large free and keep the pages of every later picture in the heap. Set
    // before the decoder's threads start, so their first pictures follow it too.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    // Before the decoder's threads start: it sets the environment the driver reads.
    gfx::chooseRasteriserThreads(options_.windowWidth, options_.windowHeight);
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // At the level a picture drawn at its size on this window takes (the layout is the
    // renderer's 1080 x 1920 until the game says otherwise).
    const double scale = std::min(options_.windowWidth / 1080.0, options_.windowHeight / 1920.0);
    decoder = std::make_unique<gfx::PictureDecoder>(*registry_, registry_->startupPictures(), std::clamp(cores - 1, 1, 4),
                                                    gfx::halvingsFor(scale));
  }

  if (!options_.headless) {
    window_ = std::make_unique<Window>();
    window_->gl = gfx::GlWindow::create("Tumblecrest", options_.windowWidth, options_.windowHeight, false);
    if (!window_->gl) {
      error_ = "cannot open a window with OpenGL 3.3 (try --headless)";
      return;
    }
    int dw = 0, dh = 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      dw = mode.w;
      dh = mode.h;
      device_->setDisplaySize(dw, dh);
    }
    SDL_Window* win = window_->gl->window();
    device_->setResizer([win](int w, int h) -> std::optional<std::pair<int, int>> {
      SDL_SetWindowSize(win, w, h);
      int gw = 0, gh = 0;
      SDL_GetWindowSize(win, &gw, &gh);
      if (gw <= 0 || gh <= 0) return std::nullopt;
      return std::make_pair(gw, gh);
    });
  }

  // Input first, so every later part of the frame sees this frame's touches. A script plays
  // in a window too, for benchmarks of the real renderer; the window then only closes the game.
  if (options_.headless || !options_.inputFile.empty()) {
    auto s = std::make_unique<input::ScriptedInput>();
    scripted_ = s.get();
    if (!options_.inputFile.empty() && !s->loadFile(options_.inputFile)) {
      error_ = "cannot use the input file " + plat::quoted(options_.inputFile, 160) + ": " + s->error();
      return;
    }
    input_ = std::move(s);
  } else {
    input_ = std::make_unique<input::SdlInput>();
  }
  runtime_->addHooks(input_.get());

  http_ = std::make_unique<net::Http>(net::httpConfig(*settings_));
  runtime_->addHooks(http_.get());

  messages_ = std::make_unique<services::DesktopMessageBox>();
  numberDialog_ = std::make_unique<services::DesktopNumberDialog>();
  // While a number dialog is open it takes its keys before the game sees them.
  input_->setKeyFilter([d = numberDialog_.get()](input::Key k) { return d->type(k); });
  gameService_ = std::make_unique<services::DesktopGameService>(dir, messages_.get());
  ads_ = std::make_unique<services::DesktopRewardedVideo>();
  ads_->setInput(input_.get());
  analytics_ = std::make_unique<services::DesktopAnalytics>(dir);
  notifications_ = std::make_unique<services::DesktopNotifications>(dir, clock_.get());
  share_ = std::make_unique<services::DesktopShareSheet>(dir, messages_.get());
  runtime_->addHooks(messages_.get());
  runtime_->addHooks(numberDialog_.get());
  runtime_->addHooks(gameService_.get());
  runtime_->addHooks(ads_.get());
  runtime_->addHooks(notifications_.get());
  runtime_->addHooks(share_.get());

  const std::string assetDir = assets::Registry::buildAssetDir();
  auto table = audio::loadSoundTable(assetDir + "/manifest/sounds.json", assetDir, std::cerr);
  if (options_.headless) {
    auto rec = std::make_unique<audio::RecorderAudio>(std::move(table));
    audioRecorder_ = rec.get();
    audio_ = std::move(rec);
  } else {
    audio_ = std::make_unique<audio::MixerAudio>(std::move(table), &std::cerr);
  }
  runtime_->addHooks(audio_.get());

  physics_ = std::make_unique<physics::World>(*runtime_);  // hooks itself into the frame

  if (options_.headless) {
    auto rec = std::make_unique<gfx::Recorder>(*registry_);
    recorder_ = rec.get();
    renderer_ = std::move(rec);
  } else {
    auto gl = std::make_unique<gfx::GlRenderer>(*registry_, window_->gl->window());
    gl->setFollowWindow(true);  // no more pixels than the window shows
    gl->setDecoder(std::move(decoder));
    gl_ = gl.get();
    renderer_ = std::move(gl);
  }
  fileFlush_ = std::make_unique<FileFlush>(*files_);
  runtime_->addHooks(fileFlush_.get());
  // The overlay draws at the end of the screen-space pass, before the renderer shows the frame.
  overlay_ = std::make_unique<Overlay>(*renderer_, *messages_, *ads_, *numberDialog_);
  runtime_->addHooks(overlay_.get());
  runtime_->addHooks(renderer_.get());

  Platform p;
  p.files = files_.get();
  p.clock = clock_.get();
  p.input = input_.get();
  p.device = device_.get();
  p.gfx = renderer_.get();
  p.assets = registry_.get();
  p.audio = audio_.get();
  p.physics = physics_.get();
  p.http = http_.get();
  p.settings = settings_.get();
  p.messages = messages_.get();
  p.numberDialog = numberDialog_.get();
  p.gameService = gameService_.get();
  p.ads = ads_.get();
  p.analytics = analytics_.get();
  p.notifications = notifications_.get();
  p.share = share_.get();
  install(p);

  if (!options_.notificationTag.empty()) {
    const auto opened = notifications_->opened(options_.notificationTag);
    if (opened != services::DesktopNotifications::Open::Opened)
      std::cerr << "tumblecrest: "
                << services::DesktopNotifications::why(opened, options_.notificationTag) << "\n";
  }
  lastTicks_ = SDL_GetTicks64();
}

Engine::~Engine() {
  if (files_) {
    // What the last frames changed reaches the disk while the parts that report a failure exist.
    files_->flush(true);
  }
  if (runtime_) {
    // Instances may release platform resources as they go; end them while the parts exist.
    runtime_->removeHooks(overlay_.get());
  }
  install(Platform{});
  runtime_.reset();
  if (files_) {
    files_->flush(true);
    files_->setReporter({});
  }
}

void Engine::pumpWindowEvents() {
  if (!window_) return;
  auto* sdl = scripted_ ? nullptr : static_cast<input::SdlInput*>(input_.get());
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) quit_ = true;
    if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
        device_->setPaused(true);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED)
        device_->setPaused(false);
    }
    if (sdl) sdl->handleEvent(e);
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(window_->gl->window(), &w, &h);
  if (w > 0 && h > 0) device_->setWindowSize(w, h);
}

void Engine::pace() {
  const std::uint64_t now = SDL_GetTicks64();
  if (!options_.headless && !options_.unthrottled) {
    const std::uint64_t frameMs = 1000 / 60;
    const std::uint64_t spent = now - lastTicks_;
    if (spent < frameMs) SDL_Delay(static_cast<std::uint32_t>(frameMs - spent));
  }
  const std::uint64_t after = SDL_GetTicks64();
  device_->tick(static_cast<double>(after - lastTicks_) / 1000.0);
  lastTicks_ = after;
}

bool Engine::step() {
  if (!ok()) return false;
  pumpWindowEvents();
  if (g_stopSignal) quit_ = true;
  if (quit_ || runtime_->endRequested()) return false;
  // Touches are mapped from window pixels into the screen-space layer and, through the view
  // the game set last frame, into the room.
  const auto& v = renderer_->view();
  input_->setScreenMapping(device_->windowWidth(), device_->windowHeight(), renderer_->guiWidth(),
                           renderer_->guiHeight());
  input_->setView(v.x, v.y, v.w, v.h);
  runtime_->frame();
  pace();
  return !runtime_->endRequested();
}

void Engine::quitRoom() {
  // A quit (closed window, SIGINT, SIGTERM, the game's own end) ends the room as a room
  // restart does, so the room-end saves run before the process goes. Running out of
  // --frames leaves the room as it is, for whoever drives the engine to read.
  if (quit_ || runtime_->endRequested()) runtime_->endRoomForExit();
}

void Engine::quit() {
  if (!ok()) return;
  quit_ = true;
  quitRoom();
}

bool Engine::writeScreenshot(const std::string& path) {
  if (gl_) return gl_->saveScreenshot(path);
  if (recorder_ && recorder_->softwareFrames()) return gfx::savePng(path, recorder_->guiImage());
  return false;
}

int Engine::run() {
  if (!ok()) {
    std::cerr << "tumblecrest: " << error_ << "\n";
    return 1;
  }
  const StopSignals signals;
  runtime_->start();
  long done = 0;
  while (options_.frames < 0 || done < options_.frames) {
    // Software pictures are slow: headless, only the frame that is saved is composed.
    if (recorder_ && !options_.screenshot.empty() && done + 1 == options_.frames)
      recorder_->setSoftwareFrames(true);
    // A window's picture may be gone once presented: the frame that is saved stays unshown.
    if (gl_ && !options_.screenshot.empty() && done + 1 == options_.frames) gl_->setPresent(false);
    if (!step()) break;
    ++done;
  }
  if (!options_.screenshot.empty()) {
    if (!writeScreenshot(options_.screenshot)) {
      std::cerr << "tumblecrest: could not write the screenshot " << plat::quoted(options_.screenshot, 160)
                << "\n";
      quitRoom();
      return 1;
    }
  }
  quitRoom();
  return 0;
}

}  // namespace plat
