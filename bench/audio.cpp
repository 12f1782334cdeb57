// Cost of the audio module's per-frame work, on the recorder (no device).
#include <benchmark/benchmark.h>

#include <sstream>

#include "platform/audio/recorder_audio.h"

using plat::audio::Audio;
using plat::audio::Position;
using plat::audio::RecorderAudio;

namespace {

plat::audio::SoundTable table() {
  plat::audio::SoundTable t;
  for (int i = 1; i <= 12; ++i) t["snd_blockdrop_" + std::to_string(i)] = {"", "sfx", false, 24};
  t["mus_stage_1"] = {"", "music", true, 900};
  return t;
}

// A busy frame: every voice in use, the listener following the character, the music fading.
void BM_BusyFrame(benchmark::State& state) {
  RecorderAudio audio(table());
  audio.loadGroup("sfx");
  audio.loadGroup("music");
  const int music = audio.play("mus_stage_1", 100);
  double y = 200000;
  int frame = 0;
  for (auto _ : state) {
    y -= 3;
    audio.setListener(540, y);
    if (audio.volume(music) <= 0) audio.setGain(music, 1, 1000);
    else if (frame % 120 == 0) audio.setGain(music, 0, 1000);
    audio.playAt("snd_blockdrop_" + std::to_string(1 + frame % 12),
                 Position{double(frame % 1080), y - 800, 550, 1500, 0.95}, 10);
    audio.endFrame();
    if (frame % 600 == 0) audio.clearCalls();
    ++frame;
  }
}
BENCHMARK(BM_BusyFrame);

}  // namespace

BENCHMARK_MAIN();
