// Synthesises the game's sound effects and looping music tracks.
//
//   gen_sounds OUTDIR            writes OUTDIR/sounds/*.wav and OUTDIR/music/*.wav
//   gen_sounds --manifest FILE   writes the sounds manifest (names, files, groups, lengths)
//
// Everything is mono 16-bit 22050 Hz and comes from a fixed seed, so every build makes the
// same files. Music is rendered into a ring: notes that ring past the end of the loop wrap
// round to its start, so the loop point is seamless.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int SR = 22050;
constexpr double PI = 3.14159265358979323846;

// A xorshift generator: the sequence depends only on the seed. The state must not be 0, or it
// would stay 0 for ever; the + 1 gives seed 0 a usable start.
struct Rng {
  std::uint64_t s;
  explicit Rng(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // Keeps the top 53 bits and divides by 2 to the 53rd, so 1 itself is never returned.
  double uni() { return (next() >> 11) * (1.0 / 9007199254740992.0); }  // 0..1
  double bi() { return uni() * 2 - 1; }                                    // -1..1
  // Gives 0 to n - 1; n must be positive.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

// A buffer of samples; `ring` makes writes past the end wrap to the start (loops).
struct Buf {
  std::vector<float> s;
  bool ring = false;
  explicit Buf(double seconds, bool loop = false)
      : s(static_cast<size_t>(std::lround(seconds * SR)), 0.f), ring(loop) {}
  // Mixes by adding, so voices may overlap in any order. In a ring of 100 samples, 105 lands on 5
  // and -3 on 97. Without the ring, samples outside the buffer are dropped, which simply cuts off
  // a tail. A ring needs at least one sample.
  void add(long i, double v) {
    const long n = static_cast<long>(s.size());
    if (ring) i = ((i % n) + n) % n;
    if (i >= 0 && i < n) s[i] += static_cast<float>(v);
  }
  double seconds() const { return static_cast<double>(s.size()) / SR; }
};

// Note 69 is 440 Hz and 12 steps double the frequency, so 81 is 880 Hz.
double midiHz(double m) { return 440.0 * std::pow(2.0, (m - 69) / 12.0); }

// Band-limited waves by a few harmonics (the files are small and low-rate; aliasing would
// make the square and saw sound brittle).
double additive(double phase, double f, int kind) {
  // kind 0 saw, 1 square, 2 triangle; sin(k x) by the recurrence 2 cos x sin((k-1) x) - ...
  const int maxK = std::max(1, std::min(16, static_cast<int>(9000.0 / std::max(f, 1.0))));
  // The limit above keeps the harmonics below about 9000 Hz, under half the sample rate: a 1000 Hz
  // note gets 9 of them, and notes under about 560 Hz get the full 16.
  const double s1 = std::sin(phase), c2 = 2 * std::cos(phase);
  double prev = 0, cur = s1, out = 0;
  for (int k = 1; k <= maxK; ++k) {
    if (kind == 0) out += cur / k;
    else if (k % 2 == 1) {
      // The square takes the odd harmonics at 1 / k. The triangle takes them at 1 / k squared with
      // alternating sign: plus for 1, minus for 3, plus for 5.
      if (kind == 1) out += cur / k;
      else out += ((k / 2) % 2 ? -1.0 : 1.0) * cur / (k * k);
    }
    const double next = c2 * cur - prev;
    prev = cur;
    cur = next;
  }
  // Brings the kinds to comparable levels; the full triangle series peaks near 1.23, so 0.8 puts
  // it just under 1.
  return kind == 2 ? out * 0.8 : out * 0.6;
}

// Exponential-decay envelope with a short linear attack.
double env(double t, double attack, double tau) {
  if (t < 0) return 0;
  // An attack of 0 never gets into this division, so it is allowed and starts at full level. After
  // the attack the level falls to about 37% in each tau.
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}

// Attack / sustain / release envelope for held notes.
double asr(double t, double dur, double attack, double release) {
  // dur is where the release begins, not where the note ends: a dur of 0.06 with a release of 0.02
  // sounds for 0.08 s. The voice rendering it must run that long, or the release is cut short.
  if (t < 0 || t > dur + release) return 0;
  double a = t < attack ? t / attack : 1.0;
  if (t > dur) a *= 1.0 - (t - dur) / release;
  return a;
}

// ---- Voices -------------------------------------------------------------------------------

// A tone whose frequency follows f(t), shaped by e(t).
void tone(Buf& b, double t0, double len, const std::function<double(double)>& f,
          const std::function<double(double)>& e, int kind, double amp) {
  // The phase is summed sample by sample rather than computed as f(t) * t, so a gliding pitch
  // stays continuous and does not click. A negative kind selects a plain sine.
  double phase = 0;
  const long start = std::lround(t0 * SR), n = std::lround(len * SR);
  for (long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / SR;
    const double fr = f(t);
    phase += 2 * PI * fr / SR;
    const double w = kind < 0 ? std::sin(phase) : additive(phase, fr, kind);
    b.add(start + i, amp * e(t) * w);
  }
}

// Noise through a state-variable filter whose centre follows fc(t); mode 0 low, 1 band, 2 high.
void noise(Buf& b, double t0, double len, const std::function<double(double)>& fc, int mode,
           const std::function<double(double)>& e, double amp, Rng& rng) {
  // The filter's memory, carried from sample to sample. The order below matters: low uses the
  // previous band, high uses the new low, and band is updated last.
  double low = 0, band = 0;
  const long start = std::lround(t0 * SR), n = std::lround(len * SR);
  for (long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / SR;
    // The centre is capped at 0.24 of the sample rate, 5292 Hz, to keep the filter stable. Callers
    // that ask for 7000 Hz therefore get 5292.
    const double f = 2 * std::sin(PI * std::min(fc(t), SR * 0.24) / SR);
    const double in = rng.bi();
    low += f * band;
    const double high = in - low - 0.7 * band;
    band += f * high;
    const double out = mode == 0 ? low : (mode == 1 ? band : high);
    b.add(start + i, amp * e(t) * out);
  }
}

// Two-operator FM bell.
void bell(Buf& b, double t0, double f, double amp, double tau, double ratio = 3.5,
          double index = 2.0) {
  // After six time constants the level is down to about 0.25% of its peak, so stopping there is
  // not heard.
  const double len = tau * 6;
  const long start = std::lround(t0 * SR), n = std::lround(len * SR);
  for (long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / SR;
    const double e = env(t, 0.003, tau);
    // The modulation fades twice as fast as the loudness, so a note starts bright and metallic and
    // ends close to a plain sine.
    const double m = index * std::exp(-t / (tau * 0.5)) * std::sin(2 * PI * f * ratio * t);
    b.add(start + i, amp * e * std::sin(2 * PI * f * t + m));
  }
}

// Karplus-Strong plucked string (a koto-like pluck).
void pluck(Buf& b, double t0, double f, double amp, double len, Rng& rng, double damp = 0.996) {
  // One period of the string in whole samples: 440 Hz gives 50. The rounding makes high notes
  // slightly off pitch, and the minimum of 2 keeps a neighbour to average with.
  const int period = std::max(2, static_cast<int>(std::lround(SR / f)));
  std::vector<double> ring(period);
  for (double& v : ring) v = rng.bi();
  const long start = std::lround(t0 * SR), n = std::lround(len * SR);
  int p = 0;
  for (long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / SR;
    const int q = (p + 1) % period;
    const double out = ring[p];
    // Averaging each sample with its neighbour takes the high frequencies out of the initial noise
    // on every round, and damp takes out a little energy. That gives the dulling, dying sound of a
    // string.
    ring[p] = damp * 0.5 * (ring[p] + ring[q]);
    p = q;
    // Fades the last 50 ms to zero, so a string that is still ringing does not end in a click.
    const double fadeOut = t > len - 0.05 ? (len - t) / 0.05 : 1.0;
    b.add(start + i, amp * out * fadeOut);
  }
}

void kick(Buf& b, double t0, double amp) {
  // The pitch drops from 155 Hz towards 45 Hz within a few hundredths of a second, which makes the
  // thump.
  tone(b, t0, 0.35, [](double t) { return 45 + 110 * std::exp(-t / 0.04); },
       [](double t) { return env(t, 0.002, 0.09); }, -1, amp);
}
void snare(Buf& b, double t0, double amp, Rng& rng) {
  // The rattle is band-passed noise; the short 190 Hz sine below adds the drum's body.
  noise(b, t0, 0.22, [](double) { return 3000.0; }, 1, [](double t) { return env(t, 0.001, 0.05); },
        amp * 1.6, rng);
  tone(b, t0, 0.12, [](double) { return 190.0; }, [](double t) { return env(t, 0.001, 0.03); }, -1,
       amp * 0.5);
}
void hat(Buf& b, double t0, double amp, Rng& rng) {
  noise(b, t0, 0.06, [](double) { return 5200.0; }, 2, [](double t) { return env(t, 0.001, 0.012); },
        amp, rng);
}

// ---- Sound effects -------------------------------------------------------------------------

Buf sfxJump(Rng& rng) {
  Buf b(0.26);
  // The pitch triples in 0.2 s, from 260 to 780 Hz, while the noise sweeps upwards with it as a
  // rush of air.
  tone(b, 0, 0.22, [](double t) { return 260 * std::pow(3.0, t / 0.2); },
       [](double t) { return env(t, 0.005, 0.07); }, 2, 0.6);
  noise(b, 0, 0.24, [](double t) { return 700 + 9000 * t; }, 1,
        [](double t) { return std::sin(PI * std::min(1.0, t / 0.24)); }, 0.5, rng);
  return b;
}

Buf sfxThud(Rng& rng) {
  Buf b(0.28);
  tone(b, 0, 0.26, [](double t) { return 45 + 70 * std::exp(-t / 0.05); },
       [](double t) { return env(t, 0.002, 0.06); }, -1, 0.9);
  noise(b, 0, 0.06, [](double) { return 500.0; }, 0, [](double t) { return env(t, 0.001, 0.015); },
        1.2, rng);
  return b;
}

Buf sfxBlockDrop(int i, Rng& rng) {
  Buf b(0.4);
  // A higher i gives a higher and brighter knock: 79 Hz for i = 1 and 178 Hz for i = 12. Each one
  // sags to 70% of its pitch as it sounds.
  const double f0 = 70 + 9 * i;
  tone(b, 0, 0.35, [f0](double t) { return f0 * (0.7 + 0.3 * std::exp(-t / 0.05)); },
       [](double t) { return env(t, 0.002, 0.08); }, -1, 0.85);
  tone(b, 0, 0.1, [f0](double) { return f0 * 2.7; }, [](double t) { return env(t, 0.001, 0.025); },
       -1, 0.35);
  const double cut = 600 + 80 * i;
  noise(b, 0, 0.08, [cut](double) { return cut; }, 0, [](double t) { return env(t, 0.001, 0.02); },
        1.3, rng);
  if (i % 2 == 1) {  // a small settling knock
    tone(b, 0.07, 0.12, [f0](double) { return f0 * 1.5; }, [](double t) { return env(t, 0.001, 0.03); },
         -1, 0.3);
  }
  return b;
}

void crackles(Buf& b, int count, double span, double amp, Rng& rng) {
  for (int k = 0; k < count; ++k) {
    // Spreads the clicks evenly over span and shifts each by up to 20 ms, so they do not sound
    // like a regular beat. Later clicks are quieter, down to about half for a count of 7.
    const double at = span * k / count + 0.02 * rng.uni();
    const double a = amp * (1.0 - 0.6 * k / count);
    // The centre is drawn anew for every sample from the same generator that feeds the noise.
    // Changing the length or the count here therefore changes all the random values that follow in
    // the sound.
    noise(b, at, 0.012, [&rng](double) { return 1800 + 2500 * rng.uni(); }, 2,
          [](double t) { return env(t, 0.0005, 0.003); }, a, rng);
  }
}

Buf sfxBlockCracking(Rng& rng) {
  Buf b(0.32);
  tone(b, 0, 0.08, [](double) { return 320.0; }, [](double t) { return env(t, 0.001, 0.02); }, -1, 0.5);
  crackles(b, 7, 0.2, 1.2, rng);
  return b;
}

Buf sfxBlockBreaking(Rng& rng) {
  Buf b(0.75);
  // The low-pass closes from 4100 Hz towards 300 Hz, so the crash starts bright and ends as a
  // rumble. The crackles and small high bells after it are the falling pieces.
  noise(b, 0, 0.7, [](double t) { return 300 + 3800 * std::exp(-t / 0.12); }, 0,
        [](double t) { return env(t, 0.002, 0.16); }, 1.4, rng);
  tone(b, 0, 0.5, [](double t) { return 38 + 50 * std::exp(-t / 0.08); },
       [](double t) { return env(t, 0.002, 0.15); }, -1, 0.8);
  crackles(b, 18, 0.45, 1.0, rng);
  for (int k = 0; k < 5; ++k) bell(b, 0.08 + 0.08 * k + 0.03 * rng.uni(), 1400 + 1600 * rng.uni(), 0.08, 0.03, 2.3, 1.0);
  return b;
}

Buf sfxUi(Rng&) {
  Buf b(0.07);
  tone(b, 0, 0.07, [](double) { return 1500.0; }, [](double t) { return env(t, 0.0008, 0.012); }, -1, 0.7);
  tone(b, 0, 0.04, [](double) { return 3000.0; }, [](double t) { return env(t, 0.0005, 0.005); }, -1, 0.3);
  return b;
}

Buf sfxStartButton(Rng& rng) {
  Buf b(0.7);
  bell(b, 0, midiHz(76), 0.5, 0.12, 2.0, 1.2);
  bell(b, 0.09, midiHz(83), 0.5, 0.2, 2.0, 1.2);
  // The half sine swells from silence to full level in the middle and back, so the rush has no
  // hard edges.
  noise(b, 0, 0.5, [](double t) { return 600 + 6000 * t; }, 1,
        [](double t) { return std::sin(PI * std::min(1.0, t / 0.5)); }, 0.35, rng);
  return b;
}

Buf sfxShuriken(Rng&) {
  Buf b(0.5);
  // The first note is still in its release when the second, five semitones higher, starts at 0.07
  // s; the 10 ms overlap joins them.
  tone(b, 0, 0.08, [](double) { return midiHz(83); }, [](double t) { return asr(t, 0.06, 0.002, 0.02); }, 1, 0.45);
  tone(b, 0.07, 0.42, [](double) { return midiHz(88); }, [](double t) { return env(t, 0.002, 0.12); }, 1, 0.45);
  bell(b, 0.07, midiHz(100), 0.15, 0.08, 1.41, 0.8);
  return b;
}

Buf sfxArpeggio(const std::vector<int>& notes, double step, double tau, double seconds, double amp) {
  Buf b(seconds);
  // The buffer length cuts the tails. With four notes 0.08 s apart and tau 0.2 in 0.95 s, the last
  // bell is stopped at about 3% of its level.
  for (size_t k = 0; k < notes.size(); ++k) bell(b, step * k, midiHz(notes[k]), amp, tau, 2.0, 1.5);
  return b;
}

Buf sfxLevelUp(Rng&) {
  Buf b(1.1);
  const int notes[] = {60, 64, 67, 72, 76, 79, 84, 88};
  // The run starts a note every 45 ms. Its last note begins at 0.315 s, so the bell chord at 0.38
  // s enters while that is still sounding.
  for (int k = 0; k < 8; ++k)
    tone(b, 0.045 * k, 0.12, [n = notes[k]](double) { return midiHz(n); },
         [](double t) { return env(t, 0.002, 0.05); }, 1, 0.3);
  for (int n : {72, 76, 79, 84}) bell(b, 0.38, midiHz(n), 0.18, 0.18, 2.0, 1.0);
  return b;
}

// A brass-ish note: a saw whose brightness opens at the attack.
void brass(Buf& b, double t0, double dur, int midi, double amp) {
  const double f = midiHz(midi);
  double phase = 0, lp = 0;
  // The extra 0.15 s is the release passed to asr below; the two must change together.
  const long start = std::lround(t0 * SR), n = std::lround((dur + 0.15) * SR);
  for (long i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / SR;
    // A vibrato of 0.4% at 5.5 Hz, put into the phase step so the pitch wavers without jumps.
    phase += 2 * PI * f * (1 + 0.004 * std::sin(2 * PI * 5.5 * t)) / SR;
    const double raw = additive(phase, f, 0);
    // The share of the new sample that passes the one-pole low-pass: it falls from 0.33 to 0.08,
    // so the attack is bright and the held note mellow. The factor 2.2 makes up for the level
    // lost.
    const double cutoff = 0.08 + 0.25 * std::exp(-t / 0.08);
    lp += cutoff * (raw - lp);
    b.add(start + i, amp * asr(t, dur, 0.02, 0.15) * lp * 2.2);
  }
}

Buf sfxLevelUpBanner(Rng&) {
  Buf b(1.0);
  for (int n : {60, 64, 67, 74}) brass(b, 0, 0.6, n, 0.2);
  bell(b, 0.15, midiHz(84), 0.2, 0.2);
  return b;
}

Buf sfxNewBelt(Rng& rng) {
  Buf b(2.2);
  // Three short calls on one note lead into the chord at 0.48 s, where six quick kicks make a
  // roll.
  brass(b, 0.0, 0.12, 67, 0.45);
  brass(b, 0.16, 0.12, 67, 0.45);
  brass(b, 0.32, 0.12, 67, 0.45);
  for (int n : {60, 64, 67, 72}) brass(b, 0.48, 1.3, n, 0.28);
  for (int k = 0; k < 6; ++k) kick(b, 0.48 + 0.05 * k, 0.25);
  noise(b, 0.3, 1.8, [](double) { return 7000.0; }, 2,
        [](double t) { return t < 0.2 ? t / 0.2 : std::exp(-(t - 0.2) / 0.5); }, 0.1, rng);
  // The pitch sets the start, so the bells ripple upwards: 84 comes at 0.5 s and 96 at 0.68 s.
  for (int n : {84, 88, 91, 96}) bell(b, 0.5 + 0.06 * (n - 84) / 4.0, midiHz(n), 0.1, 0.3);
  return b;
}

Buf sfxNewHighscore(Rng& rng) {
  Buf b(1.4);
  const int notes[] = {60, 64, 67, 72};
  // Three quick notes climb the chord and the fourth, the octave, is held for 0.7 s.
  for (int k = 0; k < 4; ++k) brass(b, 0.1 * k, k == 3 ? 0.7 : 0.09, notes[k], 0.4);
  noise(b, 0.3, 1.0, [](double) { return 7000.0; }, 2, [](double t) { return env(t, 0.01, 0.3); }, 0.1, rng);
  for (int k = 0; k < 6; ++k) bell(b, 0.32 + 0.07 * k, midiHz(84 + 2 * k), 0.08, 0.12);
  return b;
}

Buf sfxEndZone(Rng& rng) {
  Buf b(1.5);
  // An F major chord resolves to C major at 0.35 s. Its release runs to 0.45 s, so there is no gap
  // between them.
  for (int n : {65, 69, 72}) brass(b, 0, 0.3, n, 0.25);
  for (int n : {60, 64, 67, 72}) brass(b, 0.35, 0.8, n, 0.25);
  noise(b, 0, 0.6, [](double t) { return 800 + 6000 * t; }, 1,
        [](double t) { return std::sin(PI * std::min(1.0, t / 0.6)); }, 0.25, rng);
  bell(b, 0.35, midiHz(84), 0.2, 0.3);
  return b;
}

Buf sfxPurchase(Rng& rng) {
  Buf b(0.65);
  bell(b, 0, midiHz(96), 0.35, 0.15, 1.41, 1.2);
  bell(b, 0.1, midiHz(100), 0.4, 0.25, 1.41, 1.2);
  noise(b, 0, 0.08, [](double) { return 6000.0; }, 2, [](double t) { return env(t, 0.001, 0.02); }, 0.5, rng);
  for (int k = 0; k < 5; ++k) bell(b, 0.15 + 0.04 * k, 2500 + 900 * rng.uni(), 0.06, 0.025, 2.7, 1.0);
  return b;
}

Buf sfxRainbowRoll(Rng& rng) {
  Buf b(0.85);
  // Climbs two octaves, from 400 to 1600 Hz. The 22 Hz tremolo moves the level between half and
  // full, which gives the roll its flutter.
  tone(b, 0, 0.7, [](double t) { return 400 * std::pow(4.0, t / 0.7); },
       [](double t) { return asr(t, 0.55, 0.02, 0.15) * (0.75 + 0.25 * std::sin(2 * PI * 22 * t)); }, 2, 0.4);
  noise(b, 0, 0.8, [](double t) { return 500 + 5000 * std::sin(PI * t / 0.8); }, 1,
        [](double t) { return std::sin(PI * std::min(1.0, t / 0.8)); }, 0.25, rng);
  const int notes[] = {72, 76, 79, 84, 88, 91};
  for (int k = 0; k < 6; ++k) bell(b, 0.1 * k, midiHz(notes[k]), 0.1, 0.06);
  return b;
}

Buf sfxDeath(Rng&) {
  Buf b(1.2);
  const int notes[] = {71, 70, 69, 68};
  for (int k = 0; k < 4; ++k) {
    // The first three notes are short semitone steps down. The last is held and sinks a full
    // octave in 0.55 s, and the buffer is just long enough for it.
    const double dur = k == 3 ? 0.55 : 0.16;
    const int n = notes[k];
    tone(b, 0.18 * k, dur + 0.1,
         [n, k](double t) {
           const double bend = k == 3 ? std::pow(0.5, t / 0.55) : 1.0;
           return midiHz(n - 12) * bend * (1 + 0.02 * std::sin(2 * PI * 6 * t));
         },
         [dur](double t) { return asr(t, dur, 0.01, 0.08); }, 1, 0.4);
  }
  return b;
}

Buf sfxGhostCatch(Rng&) {
  Buf b(1.0);
  // Three sines 0.7% apart beat slowly against each other, about four times a second at 600 Hz,
  // for an eerie shimmer.
  for (double detune : {1.0, 1.007, 0.993}) {
    tone(b, 0, 0.9, [detune](double t) { return detune * 600 * std::pow(2.0, t / 0.6) * (1 + 0.01 * std::sin(2 * PI * 5 * t)); },
         [](double t) { return asr(t, 0.55, 0.15, 0.3); }, -1, 0.22);
  }
  for (int n : {84, 91, 96}) bell(b, 0.45 + 0.05 * (n - 84) / 7.0, midiHz(n), 0.1, 0.15);
  return b;
}

void bubbles(Buf& b, int count, double span, double f0, double f1, double amp, Rng& rng) {
  for (int k = 0; k < count; ++k) {
    const double at = span * rng.uni();
    const double lo = f0 * (0.8 + 0.4 * rng.uni());
    // Only the ratio f1 / f0 sets the rise: 180 and 520 lift each bubble by 2.9 times in 50 ms
    // from its own varied start. f0 must not be 0.
    tone(b, at, 0.06, [lo, f1, f0](double t) { return lo * std::pow(f1 / f0, t / 0.05); },
         [](double t) { return env(t, 0.003, 0.02); }, -1, amp * (0.6 + 0.4 * rng.uni()));
  }
}

Buf sfxSplash(Rng& rng) {
  Buf b(0.65);
  noise(b, 0, 0.5, [](double t) { return 300 + 1200 * std::exp(-t / 0.1); }, 0,
        [](double t) { return env(t, 0.004, 0.12); }, 1.4, rng);
  bubbles(b, 7, 0.45, 180, 520, 0.45, rng);
  return b;
}

Buf sfxSplashOut(Rng& rng) {
  Buf b(0.42);
  noise(b, 0, 0.3, [](double t) { return 500 + 1600 * std::exp(-t / 0.07); }, 0,
        [](double t) { return env(t, 0.003, 0.07); }, 1.1, rng);
  bubbles(b, 4, 0.25, 350, 900, 0.4, rng);
  return b;
}

// ---- Music ---------------------------------------------------------------------------------

enum class Lead { Pluck, Bell, Square, Marimba };

// One tune as data for renderTrack. It needs at least four chords, as the melody is composed over
// the first four, and a rhythm of at least eight characters, as slots 0 to 7 are read directly.
struct Track {
  std::string name;
  double bpm;
  int root;                 // midi note of the key's tonic (melody octave)
  std::vector<int> mode;    // seven intervals
  std::vector<int> chords;  // scale degree of each bar's chord (0-based), 8 bars
  Lead lead;
  const char* rhythm;       // eighth-note slots of a melody bar: 'x' a note, '-' hold, '.' rest
  int bassStyle;            // 0 whole notes, 1 quarters, 2 driving eighths
  int drums;                // 0 none, 1 light, 2 full, 3 heavy
  bool pad;
  bool arp;
  std::uint64_t seed;
};

// Turns a scale step into a midi note, moving by octaves outside the scale. With seven steps, 7 is
// the tonic an octave up, and -1 is the seventh step an octave down.
int degreeNote(const Track& tr, int degree) {
  const int n = static_cast<int>(tr.mode.size());
  const int oct = degree >= 0 ? degree / n : -((-degree + n - 1) / n);
  const int idx = degree - oct * n;
  return tr.root + 12 * oct + tr.mode[idx];
}

// Only the pluck draws from rng. Changing a track's lead to or from it therefore also changes the
// noise of the drums that follow.
void leadNote(Buf& b, const Track& tr, double t, double dur, int midi, double amp, Rng& rng) {
  const double f = midiHz(midi);
  switch (tr.lead) {
    case Lead::Pluck: pluck(b, t, f, amp * 0.9, dur + 0.6, rng, 0.995); break;
    case Lead::Bell: bell(b, t, f, amp * 0.8, 0.25 + dur * 0.5, 3.5, 1.6); break;
    case Lead::Marimba:
      tone(b, t, 0.6, [f](double) { return f; }, [](double x) { return env(x, 0.002, 0.12); }, -1, amp);
      tone(b, t, 0.2, [f](double) { return f * 4; }, [](double x) { return env(x, 0.001, 0.02); }, -1, amp * 0.25);
      break;
    case Lead::Square:
      tone(b, t, dur + 0.1, [f](double x) { return f * (1 + 0.006 * std::sin(2 * PI * 5.5 * x)); },
           [dur](double x) { return asr(x, dur, 0.01, 0.08); }, 1, amp * 0.45);
      break;
  }
}

Buf renderTrack(const Track& tr) {
  const double beat = 60.0 / tr.bpm, eighth = beat / 2;
  const int bars = static_cast<int>(tr.chords.size());
  // The length is exact in bars: eight bars at 96 bpm are 20 s. As a ring it takes tails from the
  // last bar back to the start.
  Buf b(bars * 4 * beat, true);
  // One generator serves the melody first and then strings and drums in bar order. An extra draw
  // anywhere changes all that comes after it.
  Rng rng(tr.seed);

  // Melody: four bars composed by a walk over the scale that lands on chord tones on the
  // strong beats; bars 5-7 repeat bars 1-3 and bar 8 closes on the tonic.
  struct Note { int slot; int len; int degree; };
  std::vector<std::vector<Note>> phrase(4);
  // The walk starts on the fifth and carries on from bar to bar, so the phrase has no jumps at the
  // bar lines.
  int deg = 4;
  for (int bar = 0; bar < 4; ++bar) {
    const int chord = tr.chords[bar];
    for (int s = 0; s < 8; ++s) {
      if (tr.rhythm[s] != 'x') continue;
      int len = 1;
      while (s + len < 8 && tr.rhythm[s + len] == '-') ++len;
      // A step of -2 to 2 scale degrees.
      deg += rng.below(5) - 2;
      if (s % 4 == 0) {  // strong beat: nearest chord tone
        // With chord 0 the tones are 0, 2, 4, 7, 9 and 11, so degree 5 moves to 4. On a tie the
        // earlier, lower tone wins: 3 goes to 2.
        int best = deg, bestDist = 99;
        for (int c : {chord, chord + 2, chord + 4, chord + 7, chord + 9, chord + 11}) {
          if (std::abs(c - deg) < bestDist) { bestDist = std::abs(c - deg); best = c; }
        }
        deg = best;
      }
      // The range wins over the chord: over chord 4, degree 10 goes to 11 and is then cut to 9,
      // which is not a chord tone.
      deg = std::clamp(deg, 0, 9);
      phrase[bar].push_back({s, len, deg});
    }
  }
  for (int bar = 0; bar < bars; ++bar) {
    const int src = bar % 4;
    const bool closing = bar == bars - 1;
    const double t0 = bar * 4 * beat;
    if (closing) {
      // Steps down to the tonic over one, one and two beats, whatever the rhythm string says. An
      // even last chord starts on degree 2, an odd one on degree 3.
      leadNote(b, tr, t0, eighth * 2, degreeNote(tr, 2 + (tr.chords[bar] % 2)), 0.45, rng);
      leadNote(b, tr, t0 + beat, eighth * 2, degreeNote(tr, 1), 0.45, rng);
      leadNote(b, tr, t0 + 2 * beat, eighth * 4, degreeNote(tr, 0), 0.5, rng);
    } else {
      for (const Note& n : phrase[src])
        leadNote(b, tr, t0 + n.slot * eighth, n.len * eighth, degreeNote(tr, n.degree), 0.45, rng);
    }

    // Harmony.
    const int chord = tr.chords[bar];
    // The bass root lies two octaves below the melody's octave, and the third and fifth one octave
    // below, so the parts keep out of each other's way.
    const int rootNote = degreeNote(tr, chord) - 24;
    const int third = degreeNote(tr, chord + 2) - 12, fifth = degreeNote(tr, chord + 4) - 12;
    const double bassAmp = 0.55;
    auto bassHit = [&](double t, double dur, int midi) {
      const double f = midiHz(midi);
      // asr gives the soft start and end, while env with no attack makes the held note sink slowly
      // like a plucked bass. Style 2 uses the sharper saw, the others a triangle.
      tone(b, t, dur + 0.05, [f](double) { return f; },
           [dur](double x) { return asr(x, dur, 0.005, 0.05) * env(x, 0.0, 0.6 + dur); },
           tr.bassStyle == 2 ? 0 : 2, bassAmp);
    };
    // The whole note is held until 50 ms before the bar line, so its release ends right on it.
    // Quarters play the fifth on the third beat; eighths jump up an octave on every fourth one.
    if (tr.bassStyle == 0) bassHit(t0, 4 * beat - 0.05, rootNote);
    else if (tr.bassStyle == 1)
      for (int q = 0; q < 4; ++q) bassHit(t0 + q * beat, beat * 0.8, q == 2 ? rootNote + 7 : rootNote);
    else
      for (int e = 0; e < 8; ++e) bassHit(t0 + e * eighth, eighth * 0.7, e % 4 == 3 ? rootNote + 12 : rootNote);

    // Each chord note sounds twice, 0.3% flat and 0.3% sharp, for a slow chorus. The release runs
    // 0.3 s into the next bar, where the new chord is fading in.
    if (tr.pad)
      for (int n : {rootNote + 24, third, fifth})
        for (double det : {0.997, 1.003}) {
          const double f = midiHz(n) * det;
          tone(b, t0, 4 * beat + 0.3, [f](double) { return f; },
               [beat](double x) { return asr(x, 4 * beat - 0.2, 0.4, 0.5); }, 2, 0.07);
        }
    if (tr.arp) {
      // Root, third, fifth, third, repeated four times in sixteenths, high above the bass.
      const int arpNotes[] = {rootNote + 24, third + 12, fifth + 12, third + 12};
      for (int s = 0; s < 16; ++s)
        bell(b, t0 + s * eighth / 2, midiHz(arpNotes[s % 4] + 12), 0.07, 0.08, 2.0, 0.8);
    }

    // Drums.
    for (int e = 0; e < 8; ++e) {
      // The eight slots are eighths, so 0 and 4 are beats one and three, and 2 and 6 are the
      // backbeats where the snare falls.
      const double t = t0 + e * eighth;
      switch (tr.drums) {
        case 1:
          if (e == 0 || e == 4) kick(b, t, 0.35);
          if (e % 2 == 1) hat(b, t, 0.12, rng);
          break;
        case 2:
          if (e == 0 || e == 4 || e == 5) kick(b, t, 0.5);
          if (e == 2 || e == 6) snare(b, t, 0.22, rng);
          hat(b, t, e % 2 ? 0.18 : 0.1, rng);
          break;
        case 3:
          if (e % 2 == 0 || e == 7) kick(b, t, 0.55);
          if (e == 2 || e == 6) snare(b, t, 0.3, rng);
          hat(b, t, 0.16, rng);
          hat(b, t + eighth / 2, 0.08, rng);
          break;
        default: break;
      }
    }
  }
  return b;
}

// Scales as semitones above the tonic, in rising order; degreeNote adds octaves by itself, so 12
// must not be listed.
const std::vector<int> kMajor = {0, 2, 4, 5, 7, 9, 11};
const std::vector<int> kMinor = {0, 2, 3, 5, 7, 8, 10};
const std::vector<int> kHarmonicMinor = {0, 2, 3, 5, 7, 8, 11};
const std::vector<int> kLydian = {0, 2, 4, 6, 7, 9, 11};
const std::vector<int> kDorian = {0, 2, 3, 5, 7, 9, 10};

// Each track has its own seed, so changing one leaves the music of the others as it was.
std::vector<Track> tracks() {
  return {
      {"mus_title", 96, 62, kMajor, {0, 0, 5, 5, 3, 3, 4, 4}, Lead::Pluck, "x.x.x-xx", 0, 0, true, false, 11},
      {"mus_tutorial", 112, 65, kMajor, {0, 3, 4, 0, 0, 3, 4, 0}, Lead::Marimba, "x.xxx.x.", 1, 1, false, false, 12},
      {"mus_stage_1", 124, 67, kMajor, {0, 4, 5, 3, 0, 4, 3, 4}, Lead::Pluck, "x-x.xxx.", 2, 2, false, true, 13},
      {"mus_stage_2", 104, 69, kDorian, {0, 5, 2, 6, 0, 5, 3, 4}, Lead::Bell, "x-.xx-x.", 0, 1, true, true, 14},
      {"mus_stage_3", 138, 64, kMinor, {0, 0, 5, 6, 0, 0, 5, 4}, Lead::Square, "xx.xx.x-", 2, 3, false, false, 15},
      {"mus_stage_4", 116, 62, kHarmonicMinor, {0, 3, 4, 0, 0, 5, 4, 4}, Lead::Pluck, "x.xx.xx-", 1, 2, true, false, 16},
      {"mus_stage_5", 128, 72, kLydian, {0, 1, 5, 4, 0, 1, 3, 4}, Lead::Bell, "x.x-xxx.", 1, 2, true, true, 17},
  };
}

// ---- Output --------------------------------------------------------------------------------

struct Sound {
  std::string name;
  std::function<Buf(Rng&)> make;
};

// The order is part of the result: main seeds each sound by its position. Adding one in the middle
// gives all later sounds new random values; adding at the end leaves them alone.
std::vector<Sound> sounds() {
  std::vector<Sound> out = {
      {"snd_jump", sfxJump},
      {"snd_thud", sfxThud},
      {"snd_blockcracking", sfxBlockCracking},
      {"snd_blockbreaking", sfxBlockBreaking},
      {"snd_ui", sfxUi},
      {"snd_start_button", sfxStartButton},
      {"snd_shuriken_collect", sfxShuriken},
      {"snd_achievement", [](Rng&) { return sfxArpeggio({84, 88, 91, 96}, 0.08, 0.2, 0.95, 0.3); }},
      {"snd_ingame_level_up", sfxLevelUp},
      {"snd_level_up_banner", sfxLevelUpBanner},
      {"snd_new_belt", sfxNewBelt},
      {"snd_new_highscore", sfxNewHighscore},
      {"snd_end_zone", sfxEndZone},
      {"snd_purchase", sfxPurchase},
      {"snd_rainbow_roll", sfxRainbowRoll},
      {"snd_death", sfxDeath},
      {"snd_ghost_catch", sfxGhostCatch},
      {"snd_splash", sfxSplash},
      {"snd_splash_out", sfxSplashOut},
  };
  for (int i = 1; i <= 12; ++i)
    out.push_back({"snd_blockdrop_" + std::to_string(i), [i](Rng& r) { return sfxBlockDrop(i, r); }});
  return out;
}

// Scales to the given peak; a gentle soft clip keeps sums of loud notes round.
void normalise(Buf& b, double peak) {
  // tanh bends loud sums towards 1, so 2.0 becomes 0.96, and leaves quiet samples nearly
  // unchanged. Scaling comes after it, so the peak ends exactly where asked.
  for (float& v : b.s) v = static_cast<float>(std::tanh(v));
  float top = 0;
  for (float v : b.s) top = std::max(top, std::fabs(v));
  // A silent buffer stays silent instead of being divided by zero.
  if (top > 0)
    for (float& v : b.s) v = static_cast<float>(v * peak / top);
}

bool writeWav(const std::filesystem::path& path, const Buf& b) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  // Bytes are written low first by hand, as WAV requires, whatever the machine's own order is.
  auto u32 = [&](std::uint32_t v) { for (int k = 0; k < 4; ++k) out.put(static_cast<char>((v >> (8 * k)) & 0xff)); };
  auto u16 = [&](std::uint16_t v) { out.put(static_cast<char>(v & 0xff)); out.put(static_cast<char>(v >> 8)); };
  const std::uint32_t bytes = static_cast<std::uint32_t>(b.s.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own 8 bytes: the header is 44 bytes long, so 36 plus the samples
  // remain.
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(SR);
  // Bytes per second: the rate times two bytes for the one channel.
  u32(SR * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  // The clamp keeps a sample beyond full scale from wrapping round to the opposite sign, which
  // would be heard as a crack.
  for (float v : b.s) u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(v, -1.f, 1.f) * 32767))));
  return static_cast<bool>(out);
}

// The length in sixtieths of a second, rounded up so the end is not cut: 0.26 s is 15.6 and gives
// 16. The tiny subtraction keeps an exact 1200 from becoming 1201 through rounding error.
int frames(const Buf& b) { return static_cast<int>(std::ceil(b.seconds() * 60.0 - 1e-9)); }

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // Renders every sound and track just to measure it, so the lengths always agree with the audio.
  // Levelling is left out because it does not change the number of samples.
  if (argc == 3 && std::string(argv[1]) == "--manifest") {
    std::ofstream out(argv[2]);
    out << "{\n";
    bool first = true;
    auto entry = [&](const std::string& name, const char* dir, const char* group, bool loop, int len) {
      out << (first ? "" : ",\n") << "  \"" << name << "\": {\"file\": \"" << dir << "/" << name
          << ".wav\", \"group\": \"" << group << "\", \"loop\": " << (loop ? "true" : "false")
          << ", \"frames\": " << len << "}";
      first = false;
    };
    // Seeds count up just as in the writing run below; keep the two loops alike.
    std::uint64_t seed = 1;
    for (const Sound& s : sounds()) {
      Rng rng(seed++);
      entry(s.name, "sounds", "sfx", false, frames(s.make(rng)));
    }
    for (const Track& t : tracks()) entry(t.name, "music", "music", true, frames(renderTrack(t)));
    out << "\n}\n";
    return out ? 0 : 1;
  }
  if (argc != 2) {
    std::cerr << "usage: gen_sounds OUTDIR | gen_sounds --manifest FILE\n";
    return 2;
  }
  const fs::path root = argv[1];
  std::error_code ec;
  // Errors are not checked here: a folder that could not be made shows up when the first file in
  // it fails to open.
  fs::create_directories(root / "sounds", ec);
  fs::create_directories(root / "music", ec);
  std::uint64_t seed = 1;
  for (const Sound& s : sounds()) {
    Rng rng(seed++);
    Buf b = s.make(rng);
    normalise(b, 0.9);
    if (!writeWav(root / "sounds" / (s.name + ".wav"), b)) {
      std::cerr << "gen_sounds: cannot write " << s.name << '\n';
      // Stops at the first failure; files already written stay in place.
      return 1;
    }
  }
  for (const Track& t : tracks()) {
    Buf b = renderTrack(t);
    // Music peaks at 0.8 and effects at 0.9, so the effects stand out a little.
    normalise(b, 0.8);
    if (!writeWav(root / "music" / (t.name + ".wav"), b)) {
      std::cerr << "gen_sounds: cannot write " << t.name << '\n';
      return 1;
    }
  }
  return 0;
}
