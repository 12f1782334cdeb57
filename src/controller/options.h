#pragma once
// "Options.ini": the player's settings, one section "Settings" of numbers. Every access opens
// and closes the file; an absent file or key reads as the key's default, and nothing is written
// until a writer changes a key. Every reader and writer goes through these names.
#include <string>

namespace opts {

inline constexpr const char* kFile = "Options.ini";
inline constexpr const char* kSection = "Settings";

struct Key {
  const char* name;
  double def;
};

inline constexpr Key kAnalytics{"Analytics", 0};                  // 1: consent to analytics
inline constexpr Key kPushNotifications{"PushNotifications", 1};  // 1: reminders wanted
inline constexpr Key kLowQualityMode{"LowQualityMode", 0};        // 1: low-quality mode
inline constexpr Key kSoundFX{"SoundFX", 1};                      // sound-effects volume 0..1
inline constexpr Key kMusic{"Music", 1};                          // music volume 0..1

// The stored number, or the key's default when the file, the key or a usable number is missing.
double read(const Key& key);
// A 0/1 switch: 1 only for a stored 1 (or a default of 1 when absent), else 0.
int readFlag(const Key& key);
// A toggle's state as stored: 0 and 1 as they are, any other number as a whole number other
// than 0 (a fraction never reads as 0).
int readState(const Key& key);
// A volume, clamped to 0..1.
double readVolume(const Key& key);
bool has(const Key& key);
bool write(const Key& key, double value);

}  // namespace opts
