#include "platform/core/runtime.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <stdexcept>

namespace plat {

namespace {
Runtime* g_current = nullptr;
}

Runtime::Runtime() {
  if (g_current) throw std::logic_error("only one Runtime may exist at a time");
  g_current = this;
}

Runtime::~Runtime() {
  // Instances may reach the runtime from their destructors; keep it current until they go.
  instances_.clear();
  g_current = nullptr;
}

Runtime& Runtime::current() {
  if (!g_current) throw std::logic_error("no Runtime exists");
  return *g_current;
}

bool Runtime::hasCurrent() { return g_current != nullptr; }

void Runtime::addHooks(FrameHooks* hooks) {
  if (std::find(hooks_.begin(), hooks_.end(), hooks) == hooks_.end()) hooks_.push_back(hooks);
}

void Runtime::removeHooks(FrameHooks* hooks) {
  hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), hooks), hooks_.end());
}

void Runtime::adopt(std::unique_ptr<Instance> inst, double x, double y, int depth) {
  inst->id = nextId_++;
  inst->order_ = nextOrder_++;
  inst->x = inst->xstart = x;
  inst->y = inst->ystart = y;
  inst->depth = depth;
  instances_.push_back(std::move(inst));
}

void Runtime::runCreate(Instance& inst) {
  inst.created_ = true;
  if (inst.alive_) inst.onCreate();
}

Instance* Runtime::find(int id) const {
  if (id < 0) return nullptr;
  // Ids grow with creation, so the list is sorted by id.
  auto it = std::lower_bound(instances_.begin(), instances_.end(), id,
                             [](const std::unique_ptr<Instance>& p, int v) { return p->id < v; });
  if (it == instances_.end() || (*it)->id != id || !(*it)->alive_) return nullptr;
  return it->get();
}

int Runtime::instanceCount() const {
  return static_cast<int>(std::count_if(instances_.begin(), instances_.end(),
                                        [](const auto& p) { return p->alive_; }));
}

void Runtime::gone(Instance& inst) {
  for (auto* h : hooks_) h->instanceGone(inst);
}

void Runtime::destroy(Instance* inst) {
  if (!inst || !inst->alive_) return;
  inst->alive_ = false;
  inst->onDestroy();
  gone(*inst);
}

void Runtime::destroy(int id) { destroy(find(id)); }

template <class F>
void Runtime::forEachAlive(F&& f) {
  // Index loop over the count at the start: handlers may create (appended, not visited this
  // pass) or destroy (skipped) instances while we iterate.
  const std::size_t n = instances_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Instance* inst = instances_[i].get();
    if (inst->alive_ && inst->created_) f(*inst);
  }
}

void Runtime::createPlaced() {
  for (auto& make : room.placed) make();
}

void Runtime::start() {
  if (started_) return;
  started_ = true;
  createPlaced();
  forEachAlive([](Instance& i) { i.onGameStart(); });
}

void Runtime::drawPass(void (Instance::*handler)()) {
  std::vector<Instance*> order;
  order.reserve(instances_.size());
  for (auto& p : instances_)
    if (p->alive_ && p->created_ && p->visible) order.push_back(p.get());
  std::stable_sort(order.begin(), order.end(),
                   [](const Instance* a, const Instance* b) { return a->depth > b->depth; });
  for (Instance* inst : order)
    if (inst->alive_) (inst->*handler)();
}

void Runtime::endRoom(bool keepPersistent) {
  // Room end is not destruction: kinds that must release what destroy releases do it from
  // their own room-end handler. Instances made during room end go too. While one instance
  // ends, those after it still exist, so a handler can still find them (the controller hands
  // a living character's run to the profile before the character's own room end).
  std::vector<std::unique_ptr<Instance>> kept;
  while (!instances_.empty()) {
    const std::size_t n = instances_.size();
    for (std::size_t i = 0; i < n; ++i) {  // index loop: handlers may append
      Instance* p = instances_[i].get();
      if (!p->alive_ || (keepPersistent && p->persistent)) continue;
      p->onRoomEnd();
      p->alive_ = false;
      gone(*p);
    }
    std::vector<std::unique_ptr<Instance>> ended;
    for (std::size_t i = 0; i < n; ++i)
      (instances_[i]->alive_ ? kept : ended).push_back(std::move(instances_[i]));
    instances_.erase(instances_.begin(), instances_.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // The kept ones were made before anything the new room makes, so ids stay in order.
  instances_ = std::move(kept);
  // Results still queued belong to the game, not to the room: the new room's instances get them.
}

void Runtime::endRoomForExit() {
  if (!started_ || exited_) return;
  exited_ = true;
  removeDead();
  endRoom(false);
}

void Runtime::removeDead() {
  instances_.erase(std::remove_if(instances_.begin(), instances_.end(),
                                  [](const auto& p) { return !p->alive_; }),
                   instances_.end());
}

void Runtime::frame() {
  if (!started_) start();
  for (auto* h : hooks_) h->beginFrame();

  std::vector<AsyncEvent> events;
  events.swap(asyncQueue_);
  for (const auto& e : events) forEachAlive([&](Instance& i) { i.onAsync(e); });

  forEachAlive([](Instance& i) {
    for (int a = 0; a < kAlarmCount && i.alive(); ++a) {
      if (i.alarm[a] > 0 && --i.alarm[a] == 0) {
        i.alarm[a] = -1;
        i.onAlarm(a);
      }
    }
  });
  forEachAlive([](Instance& i) { i.onUpdate(); });
  for (auto* h : hooks_) h->stepPhysics();
  forEachAlive([](Instance& i) { i.onEndUpdate(); });

  for (auto* h : hooks_) h->beginWorldDraw();
  drawPass(&Instance::onDraw);
  for (auto* h : hooks_) h->beginEndDraw();
  drawPass(&Instance::onDrawEnd);
  for (auto* h : hooks_) h->beginGuiDraw();
  drawPass(&Instance::onDrawGui);
  for (auto* h : hooks_) h->endFrame();

  removeDead();
  ++frameCount_;

  const Restart restart = pendingRestart_;
  pendingRestart_ = Restart::None;
  if (restart == Restart::Room) {
    endRoom(true);
    createPlaced();
  } else if (restart == Restart::Game) {
    endRoom(false);
    if (onGameRestart) onGameRestart();
    createPlaced();
    forEachAlive([](Instance& i) { i.onGameStart(); });
  }
  for (auto* h : hooks_) h->frameDone();
}

}  // namespace plat
