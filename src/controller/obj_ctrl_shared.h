#pragma once

// What the files the controller's events are split across share.
namespace ctrl_shared {
// Frames a second of the game's rooms.
constexpr double kRoomSpeed = 60;

// The controller's alarm slots.
enum Alarm {
  kSpawner = 0,
  kLavaHold = 1,
  kResume = 2,
  kShuriken = 4,
  kAutoLaunch = 5,
  kWatchdog = 6,
  kCloudLoadingClose = 7,
  kRunStart = 8,
  kMusic = 9,
  kLoadingClose = 10,
  kPostRunPopup = 11,
};

// The zone's goal belt is flying up to take the climber to the next zone.
bool goalInFlyUp();
}  // namespace ctrl_shared
