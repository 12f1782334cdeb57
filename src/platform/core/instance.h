#pragma once
// The base of every object kind. A kind is a class derived from its parent kind, so the
// question "is this an instance of K or a descendant" is dynamic_cast<K*>.
#include <array>
#include <cstdint>

#include "platform/core/async.h"

namespace plat {

class Runtime;
struct Contact;  // defined by the physics layer

inline constexpr int noone = -4;      // the "no instance" id
inline constexpr int kAlarmCount = 12;

class Instance {
 public:
  Instance() { alarm.fill(-1); }
  virtual ~Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  int id = noone;
  double x = 0, y = 0;
  double xstart = 0, ystart = 0;
  int depth = 0;  // larger depths are drawn first
  bool visible = true;
  // A persistent instance outlives a room restart: it keeps its fields and alarms, gets no
  // room-end handler and is not made again by the room. A game restart ends it as any other.
  bool persistent = false;
  // Alarm i set to k > 0 runs onAlarm(i) k frames later; -1 is idle. 0 never fires.
  std::array<int, kAlarmCount> alarm{};

  // The conventional drawing fields of an instance; kinds use as many as they need.
  int sprite_index = -1;
  double image_index = 0, image_speed = 1;
  double image_xscale = 1, image_yscale = 1, image_angle = 0, image_alpha = 1;
  std::uint32_t image_blend = 0xFFFFFF;

  bool alive() const { return alive_; }
  std::uint64_t creationOrder() const { return order_; }

  // Handlers. Each kind overrides what it needs; the defaults do nothing.
  virtual void onCreate() {}
  virtual void onDestroy() {}
  virtual void onRoomEnd() {}
  virtual void onGameStart() {}
  virtual void onAlarm(int /*index*/) {}
  virtual void onUpdate() {}
  virtual void onEndUpdate() {}
  virtual void onContact(Instance& /*other*/, const Contact& /*contact*/) {}
  virtual void onDraw() {}
  virtual void onDrawEnd() {}
  virtual void onDrawGui() {}
  virtual void onAsync(const AsyncEvent& /*event*/) {}

 private:
  friend class Runtime;
  bool alive_ = true;
  bool created_ = false;
  std::uint64_t order_ = 0;
};

}  // namespace plat
