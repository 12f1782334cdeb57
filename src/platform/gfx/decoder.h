#pragma once
// Pictures decoded ahead, on worker threads, while the game gets going: the manifest's list of
// the pictures its first frames draw (assets/manifest/startup.json) is decoded in parallel as
// the window and the driver start, and the renderer takes each one when it is first drawn
// instead of decoding it then. The uploads stay on the renderer's thread. Pictures are made
// the manifest's size and brought down to the level the window's size suggests (image.h), so
// what waits is no larger than what will be uploaded.
//
// Decoded pictures wait in memory until taken, up to a budget: a worker holds off while what
// is decoded and not yet taken would pass it, so starting faster costs at most the budget in
// peak memory.
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/gfx/image.h"

namespace plat::assets {
class Registry;
}

namespace plat::gfx {

class PictureDecoder {
 public:
  // Starts decoding the given pictures (registry indices, in order) on up to `threads` workers,
  // each halved `halvings` times. The registry must outlive the decoder.
  PictureDecoder(const assets::Registry& registry, std::vector<int> sprites, int threads, int halvings,
                 std::size_t budgetBytes = 16u << 20);
  ~PictureDecoder();  // stops the workers; whatever was not taken is let go
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  struct Decoded {
    Image strip;           // premultiplied, the manifest's frames side by side at the level,
    FrameRepeats repeats;  // those that repeat an earlier frame left out (image.h)
    int halvings = 0;      // the level: each frame halved this many times
  };
  // The picture, waiting for it if a worker is on it (and decoding it here if no worker has
  // started it); nothing when the picture was not on the list or was taken already. A file that
  // does not decode gives an empty strip.
  std::optional<Decoded> take(int sprite);
  // Pictures on the list not taken yet.
  int waiting() const;

 private:
  struct Entry {
    enum class State { Queued, Decoding, Done, Taken } state = State::Queued;
    Decoded decoded;
  };
  void work();

  const assets::Registry& registry_;
  std::vector<int> order_;
  std::map<int, Entry> entries_;
  std::size_t next_ = 0;  // the next of order_ a worker starts
  std::size_t held_ = 0;  // bytes decoded and not taken
  std::size_t budget_;
  int halvings_;
  bool stop_ = false;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> workers_;
};

}  // namespace plat::gfx
