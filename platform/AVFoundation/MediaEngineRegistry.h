#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/AVFoundation/MediaEngine.h"

// How the application asks an engine it makes by name to present media.
struct MediaEngineOptions {
  // Show the video in a window of its own.
  bool window = false;
  // Play the sound on the default audio device.
  bool audio = false;
  // Play as fast as the media decodes instead of in real time (integration tests).
  bool untimed = false;
  // Where the log lines of the engine's own libraries go (the component's log, at debug
  // level); dropped when empty.
  std::function<void(const std::string&)> log{};
};

// The engines the process can make by name. An engine registers itself when the code that
// holds it is loaded: at program load when it is linked in, when its module is opened
// (MediaEngineModule) when it is built as a module. Safe to call from any thread.
class MediaEngineRegistry {
 public:
  using Factory = std::function<std::shared_ptr<MediaEngine>(const MediaEngineOptions&)>;

  // Registers `factory` under `name`, replacing an earlier registration of that name.
  static void add(const std::string& name, Factory factory);
  static bool contains(const std::string& name);
  // Makes the engine registered as `name` (its factory runs on the calling thread); null when
  // no engine of that name is registered.
  static std::shared_ptr<MediaEngine> make(const std::string& name,
                                           const MediaEngineOptions& options);
};

// Registers an engine at load time of the file that holds it.
#define KAVRI_REGISTER_MEDIA_ENGINE(Identifier, name, factory) \
  static const bool Identifier##MediaEngineRegistered = [] {   \
    MediaEngineRegistry::add(name, factory);                   \
    return true;                                               \
  }()
