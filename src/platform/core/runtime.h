#pragma once
// The single room, its instances and the frame loop.
//
// Each frame, in order:
//   0. hooks' beginFrame (input is polled, outside work is pumped into the async queue)
//   1. queued asynchronous results run every instance's onAsync
//   2. every instance, in creation order, counts down its alarms in index order
//   3. every instance, in creation order, runs onUpdate
//   4. hooks' stepPhysics (the physics world steps and dispatches contacts)
//   5. onEndUpdate
//   6. draw passes: world and end-of-draw (deepest first, ties in creation order), screen space
//   7. destroyed instances are removed; a requested room or game restart happens here
//   8. hooks' frameDone (the files layer makes the frame's changes durable)
// Instances created during a pass join from the next pass on.
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/async.h"
#include "platform/core/instance.h"
#include "platform/core/random.h"

namespace plat {

// What other platform parts plug into the frame. Every method has an empty default.
class FrameHooks {
 public:
  virtual ~FrameHooks() = default;
  virtual void beginFrame() {}
  virtual void stepPhysics() {}
  virtual void beginWorldDraw() {}
  virtual void beginEndDraw() {}
  virtual void beginGuiDraw() {}
  virtual void endFrame() {}
  // The frame is over, including a room or game restart it asked for.
  virtual void frameDone() {}
  // An instance stops existing: destroyed, or removed at a room end. Release what it holds.
  virtual void instanceGone(Instance& /*inst*/) {}
};

struct Room {
  double width = 1080;
  double height = 290000;
  // The instances placed in the room, created in this order whenever the room starts.
  std::vector<std::function<void()>> placed;
};

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime of this process; game code reaches the platform through it.
  static Runtime& current();
  static bool hasCurrent();

  Room room;
  Random rng;
  bool debugMode = false;
  std::ostream* printStream = &std::cout;
  // Runs between the end of the old game and the start of the new one at a game restart:
  // the game resets its globals here.
  std::function<void()> onGameRestart;

  void addHooks(FrameHooks* hooks);
  void removeHooks(FrameHooks* hooks);

  // Creates the room's placed instances and runs every instance's game-start handler.
  void start();
  void frame();
  std::uint64_t frameCount() const { return frameCount_; }
  bool started() const { return started_; }

  // Requests that take effect at the end of the current frame.
  void roomRestart() { pendingRestart_ = Restart::Room; }
  void gameRestart() { pendingRestart_ = Restart::Game; }
  // Ends the program's loop after this frame (the binary's exit).
  void endGame() { endRequested_ = true; }
  bool endRequested() const { return endRequested_; }
  // The process is quitting: the room ends as at a room restart (every instance's room-end
  // handler, so what a room end saves is saved) and is not made again. Once only.
  void endRoomForExit();

  // Creation runs the create handler at once; the creator may set fields afterwards, before
  // the instance's first update. The init form sets fields before the create handler.
  template <class T>
  T* create(double x, double y, int depth = 0) {
    return create<T>(x, y, depth, [](T&) {});
  }
  template <class T, class Init>
  T* create(double x, double y, int depth, Init&& init) {
    static_assert(std::is_base_of_v<Instance, T>);
    auto owned = std::make_unique<T>();
    T* raw = owned.get();
    adopt(std::move(owned), x, y, depth);
    init(*raw);
    runCreate(*raw);
    return raw;
  }

  // Runs the destroy handler at once (only the first time) and removes the instance at the
  // end of the frame; iterating passes skip it from now on.
  void destroy(Instance* inst);
  void destroy(int id);

  Instance* find(int id) const;
  template <class T>
  T* find(int id) const {
    return dynamic_cast<T*>(find(id));
  }
  bool exists(int id) const { return find(id) != nullptr; }
  template <class T>
  bool exists() const {
    return first<T>() != nullptr;
  }
  // Every living instance of T and its descendants, in creation order.
  template <class T>
  std::vector<T*> all() const {
    std::vector<T*> out;
    for (const auto& p : instances_)
      if (p->alive_)
        if (auto* t = dynamic_cast<T*>(p.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* first() const {
    for (const auto& p : instances_)
      if (p->alive_)
        if (auto* t = dynamic_cast<T*>(p.get())) return t;
    return nullptr;
  }
  template <class T>
  int count() const {
    int n = 0;
    for (const auto& p : instances_)
      if (p->alive_ && dynamic_cast<T*>(p.get())) ++n;
    return n;
  }
  int instanceCount() const;

  // Outside results queued here are dispatched at the start of the next frame.
  void postAsync(AsyncEvent event) { asyncQueue_.push_back(std::move(event)); }

  // Debug output: each argument followed by a blank, only in debug mode.
  template <class... A>
  void print(const A&... args) {
    if (!debugMode || !printStream) return;
    std::ostringstream line;
    ((line << args << ' '), ...);
    *printStream << line.str() << '\n';
  }

 private:
  enum class Restart { None, Room, Game };
  void adopt(std::unique_ptr<Instance> inst, double x, double y, int depth);
  void runCreate(Instance& inst);
  void gone(Instance& inst);
  void createPlaced();
  // keepPersistent: a room restart, where persistent instances stay.
  void endRoom(bool keepPersistent);
  void removeDead();
  template <class F>
  void forEachAlive(F&& f);
  void drawPass(void (Instance::*handler)());

  std::vector<std::unique_ptr<Instance>> instances_;
  std::vector<FrameHooks*> hooks_;
  std::vector<AsyncEvent> asyncQueue_;
  std::uint64_t frameCount_ = 0;
  std::uint64_t nextOrder_ = 0;
  int nextId_ = 100001;
  bool started_ = false;
  bool endRequested_ = false;
  bool exited_ = false;
  Restart pendingRestart_ = Restart::None;
};

// Short forms for game code.
inline Runtime& rt() { return Runtime::current(); }

}  // namespace plat
