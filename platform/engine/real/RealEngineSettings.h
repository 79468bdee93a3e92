#pragma once

// How the real engine plays. By default it is headless: no window, no sound, real time.
struct RealEngineSettings {
  // Show the video in a window of its own.
  bool window = false;
  // Play the sound on the default audio device.
  bool audio = false;
  // Play as fast as the media decodes instead of in real time (integration tests).
  bool untimed = false;
};
