/*
 * Worker threads decode a list of pictures in its order, and each picture is handed out once. An
 * entry goes from Queued through Decoding and Done to Taken, or straight from Queued to Taken when
 * the caller decodes it. One mutex guards the entries, the order and the byte count, but decoding
 * runs outside it. One condition variable serves both workers short of budget and a caller waiting
 * for a picture.
 */
#include "platform/gfx/decoder.h"

#include <algorithm>

#include "platform/assets/registry.h"

namespace plat::gfx {

namespace {
// A picture's strip as the renderer uploads it, its repeated frames left out; empty when it
// does not decode.
PictureDecoder::Decoded decode(const assets::Registry& registry, int spr, int halvings) {
  PictureDecoder::Decoded d;
  d.halvings = halvings;
  const auto* info = registry.spriteInfo(spr);
  if (!info || info->file.empty() ||
      !loadPngHalved(registry.path(info->file), info->width, info->height, std::max(1, info->frames), halvings,
                     d.strip, &d.repeats))
    return PictureDecoder::Decoded{{}, {}, halvings};
  return d;
}
}  // namespace

PictureDecoder::PictureDecoder(const assets::Registry& registry, std::vector<int> sprites, int threads, int halvings,
                               std::size_t budgetBytes)
    : registry_(registry), budget_(budgetBytes), halvings_(std::clamp(halvings, 0, kMaxHalvings)) {
  for (int s : sprites)
    if (registry_.spriteInfo(s) && !entries_.count(s)) {
      entries_[s];
      order_.push_back(s);
    }
  // The clamp below needs an upper bound of at least 1.
  if (order_.empty()) return;
  const int n = std::clamp(threads, 1, static_cast<int>(order_.size()));
  for (int i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
}

PictureDecoder::~PictureDecoder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, so a worker about to sleep cannot miss the wake-up.
    stop_ = true;
  }
  changed_.notify_all();
  for (auto& t : workers_) t.join();
}

void PictureDecoder::work() {
  for (;;) {
    int spr = -1;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Hold off while the pictures waiting to be taken fill the budget.
      changed_.wait(lock, [this] { return stop_ || next_ >= order_.size() || held_ < budget_; });
      if (stop_ || next_ >= order_.size()) return;
      spr = order_[next_++];
      entries_[spr].state = Entry::State::Decoding;
    }
    Decoded img = decode(registry_, spr, halvings_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Entry& e = entries_[spr];
      // A failed decode adds 0 bytes and still becomes Done, so its taker wakes.
      held_ += img.strip.pixels.size() * sizeof(Rgba);
      e.decoded = std::move(img);
      e.state = Entry::State::Done;
    }
    changed_.notify_all();
  }
}

std::optional<PictureDecoder::Decoded> PictureDecoder::take(int sprite) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto it = entries_.find(sprite);
  if (it == entries_.end() || it->second.state == Entry::State::Taken) return std::nullopt;
  Entry& e = it->second;
  if (e.state == Entry::State::Queued) {
    // No worker has started it: decoded here and now rather than waiting behind the others.
    e.state = Entry::State::Taken;
    // Workers have claimed only what lies before next_: with order 5, 8, 9 and next_ at 1, taking
    // 9 leaves 5, 8 and next_ stays right.
    order_.erase(std::find(order_.begin() + static_cast<std::ptrdiff_t>(next_), order_.end(), sprite));
    lock.unlock();
    return decode(registry_, sprite, halvings_);
  }
  // A picture being decoded is already past the budget wait, so a full budget cannot stall this.
  changed_.wait(lock, [&] { return e.state == Entry::State::Done; });
  e.state = Entry::State::Taken;
  // Counted before the move empties the strip.
  held_ -= e.decoded.strip.pixels.size() * sizeof(Rgba);
  Decoded out = std::move(e.decoded);
  e.decoded = Decoded{};
  lock.unlock();
  changed_.notify_all();
  return out;
}

int PictureDecoder::waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (const auto& [s, e] : entries_) n += e.state != Entry::State::Taken;
  return n;
}

}  // namespace plat::gfx
