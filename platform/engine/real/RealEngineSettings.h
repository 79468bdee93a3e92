#pragma once

// How the real engine plays. By default it is headless: no window, no sound, real time.
struct RealEngineSettings {
  // The application shows video on its screen: each item's core hands its pictures to the
  // application (MpvPicture) instead of discarding them.
  bool window = false;
  // Play the sound on the default audio device.
  bool audio = false;
  // Play as fast as the media decodes instead of in real time (integration tests).
  bool untimed = false;
};
