#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AVFoundation/MediaEngine.h"
#include "platform/AVFoundation/MediaEngineRegistry.h"

// Stands in for an engine whose code takes long to load (a module with a few hundred
// libraries, see MediaEngineModule), so that the application starts without it. Nothing is
// loaded until something needs the engine: the first probe, item or export, or the first
// http(s) request of the shared URL session. The module is then opened by a background job
// while the main queue goes on, and the engine is made from the registry on the main queue.
//
//   idle ──first need──▶ loading ──module open──▶ ready: the held calls go to the engine,
//                          │                             in the order they came
//                          └──module refused──▶ failed: the failure handler runs once; held
//                                                and later calls fail with its reason
//
// What waits for the engine, and how:
//   - probes and exports are held and reach the engine on the main queue as soon as it is
//     made; their completions come later than they would have, in the same order;
//   - an item's playback must exist at once: createPlayback opens the module itself when the
//     background job has not started, and otherwise waits for it on the main queue;
//   - http(s) requests made before the engine installed its own loader are held by a loader
//     installed here, then passed to the loader the engine installed.
// So a script that sets a source at once sees the same events as with the engine made at
// start, and a script that plays nothing never loads the module.
//
// Threads: every member but install runs on the main queue. The module is opened exactly once, by
// the background job or by createPlayback, whichever comes first (an atomic claim decides).
class DeferredMediaEngine : public MediaEngine,
                            public std::enable_shared_from_this<DeferredMediaEngine> {
 public:
  // Opens the module and answers what went wrong, or nothing. Runs on a background thread
  // or on the main queue.
  using ModuleLoader = std::function<std::optional<std::string>()>;
  // Hears why the engine cannot be made (the loader's answer, or a module that did not
  // register the engine). Main queue, at most once.
  using FailureHandler = std::function<void(const std::string& problem)>;

  // Makes the stand-in for the engine `name` and installs it as MediaEngine::current(), with
  // a loader of http(s) requests unless one is installed. On the main queue, or before the
  // application's run loop starts.
  static std::shared_ptr<DeferredMediaEngine> install(std::string name, MediaEngineOptions options,
                                                      ModuleLoader loadModule,
                                                      FailureHandler failed);
  ~DeferredMediaEngine() override;

  // Starts opening the module now, if not started yet.
  void startLoading();
  // Opens the module on the calling thread if the background job has not started, otherwise
  // waits for it; then makes the engine (or fails) and passes the held calls on. Main queue.
  void waitUntilReady();
  // Whether the module has been asked for, and the engine once made; for tests and diagnostics.
  bool loadingStarted() const { return load_ != nullptr; }
  const std::shared_ptr<MediaEngine>& engine() const { return engine_; }

  void probe(const std::shared_ptr<AVURLAsset>& asset,
             std::function<void(AVAssetContents, NSErrorPtr)> done) override;
  std::unique_ptr<MediaPlayback> createPlayback(const std::shared_ptr<AVPlayerItem>& item) override;
  void exportAsset(const MediaExportRequest& request, std::function<bool()> cancelled,
                   std::function<void(MediaExportOutcome, NSErrorPtr)> done) override;

 private:
  struct ModuleLoad;
  class HeldRequests;
  // A call that needs the engine: given the engine, or null with the reason it failed.
  using HeldCall = std::function<void(MediaEngine* engine, const NSErrorPtr& failure)>;

  DeferredMediaEngine(std::string name, MediaEngineOptions options, ModuleLoader loadModule,
                      FailureHandler failed);
  // Runs `call` now when the engine is made or has failed; otherwise holds it and starts
  // the load.
  void whenReady(HeldCall call);
  // Once the module is open: makes the engine or fails, then runs the held calls.
  void settle();

  const std::string name_;
  const MediaEngineOptions options_;
  ModuleLoader loadModule_;
  FailureHandler failed_;
  std::shared_ptr<ModuleLoad> load_;
  std::shared_ptr<MediaEngine> engine_;
  NSErrorPtr failure_;
  std::vector<HeldCall> held_;
};
