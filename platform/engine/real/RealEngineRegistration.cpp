// The real engine as the application makes it by name ("real"): when the engine is built as a
// module, opening the module registers it.

#include "platform/AVFoundation/MediaEngineRegistry.h"
#include "platform/engine/real/RealEngine.h"
#include "platform/engine/real/ffmpeg/EngineLibraryLog.h"
#include "platform/net/CurlURLLoader.h"

namespace {

std::shared_ptr<MediaEngine> makeRealEngine(const MediaEngineOptions& options) {
  auto engine = std::make_shared<RealEngine>(RealEngineSettings{
      .window = options.window, .audio = options.audio, .untimed = options.untimed});
  // Artwork, chapter thumbnails and sideloaded files come over http(s) with libcurl, which
  // lives in the module with the engine.
  CurlURLLoader::install();
  EngineLibraryLog::install(options.log);
  return engine;
}

}  // namespace

KAVRI_REGISTER_MEDIA_ENGINE(RealEngine, "real", makeRealEngine);
