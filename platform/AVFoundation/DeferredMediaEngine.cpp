/*
 * Stands in for a media engine whose module is opened on first need. A probe, an export or a held
 * request goes through whenReady, which starts the opening and queues the call, while
 * createPlayback blocks until the outcome is known. ModuleLoad runs the loader on whichever thread
 * claims it first. settle() then makes the engine from the registry or records the failure, and
 * releases the queued calls. Engine, failure and queue are handled on the main queue; the threads
 * meet only in ModuleLoad.
 */
#include "platform/AVFoundation/DeferredMediaEngine.h"

#include <atomic>
#include <future>

#include "platform/Foundation/NSURLSession.h"
#include "platform/core/Dispatch.h"

// The one opening of the module, shared by the background job and the main queue.
struct DeferredMediaEngine::ModuleLoad {
  explicit ModuleLoad(ModuleLoader load) : load(std::move(load)), result(promise.get_future()) {}

  // Opens the module unless another thread has claimed the opening.
  void run() {
    // exchange returns the old value: the first caller sees false and opens the module, a later
    // one sees true and returns at once, perhaps before the result exists. Whoever needs the
    // result must wait on the future. A second set_value would throw.
    if (claimed.exchange(true)) return;
    promise.set_value(load());
  }

  ModuleLoader load;
  std::atomic<bool> claimed = false;
  std::promise<std::optional<std::string>> promise;
  std::shared_future<std::optional<std::string>> result;
};

// The loader of http(s) requests while the engine is not made: a request starts the load
// and goes, once the engine is made, to the loader the engine installed.
class DeferredMediaEngine::HeldRequests : public NSURLLoader {
 public:
  explicit HeldRequests(std::weak_ptr<DeferredMediaEngine> engine) : engine_(std::move(engine)) {}

  void load(const NSURL& url, Completion done) override {
    // whenReady asserts the main queue, so the request hops there first. The weak pointer keeps a
    // pending request from prolonging the engine's life.
    DispatchQueue::main().async([weakEngine = engine_, url, done = std::move(done)]() mutable {
      auto engine = weakEngine.lock();
      if (!engine) return notConnected(done);
      engine->whenReady([url, done](MediaEngine*, const NSErrorPtr&) {
        // Looked up only now, because making the engine may have replaced the loader. Passing the
        // request to another HeldRequests would only bring it back here.
        auto loader = NSURLSession::httpLoader();
        // The engine installed no loader of its own: nothing can fetch the request.
        if (!loader || dynamic_cast<HeldRequests*>(loader.get()) != nullptr) {
          return notConnected(done);
        }
        DispatchQueue::global().async([loader, url, done] { loader->load(url, done); });
      });
    });
  }

 private:
  static void notConnected(const Completion& done) {
    done({}, NSError::make(NSURLErrorDomain, NSURLErrorNotConnectedToInternet,
                           "The Internet connection appears to be offline."));
  }

  std::weak_ptr<DeferredMediaEngine> engine_;
};

namespace {

// The playback of an item when the engine could not be made: it never plays, and every
// seek ends unfinished.
class UnavailablePlayback : public MediaPlayback {
 public:
  void attach(const std::shared_ptr<AVPlayer>&) override {}
  void setEffectiveRate(float) override {}
  CMTime currentTime() const override { return kCMTimeZero; }
  std::optional<std::chrono::system_clock::time_point> currentDate() const override {
    return std::nullopt;
  }
  void seekToTime(CMTime, CMTime, CMTime, std::function<void(bool)> completion) override {
    // Queued so that the completion does not run inside the caller's own seek call.
    if (completion) DispatchQueue::main().async([completion] { completion(false); });
  }
  void cancelPendingSeeks() override {}
  void setVolume(float, bool) override {}
  void itemSettingsChanged() override {}
};

}  // namespace

std::shared_ptr<DeferredMediaEngine> DeferredMediaEngine::install(std::string name,
                                                                  MediaEngineOptions options,
                                                                  ModuleLoader loadModule,
                                                                  FailureHandler failed) {
  auto engine = std::shared_ptr<DeferredMediaEngine>(
      new DeferredMediaEngine(std::move(name), options, std::move(loadModule), std::move(failed)));
  if (!NSURLSession::httpLoader()) {
    NSURLSession::setHTTPLoader(std::make_shared<HeldRequests>(engine));
  }
  MediaEngine::setCurrent(engine);
  return engine;
}

DeferredMediaEngine::DeferredMediaEngine(std::string name, MediaEngineOptions options,
                                         ModuleLoader loadModule, FailureHandler failed)
    : name_(std::move(name)),
      options_(options),
      loadModule_(std::move(loadModule)),
      failed_(std::move(failed)) {}

DeferredMediaEngine::~DeferredMediaEngine() {
  // A loader of held requests that outlives this object answers them as not connected.
  auto loader = NSURLSession::httpLoader();
  if (loader && dynamic_cast<HeldRequests*>(loader.get()) != nullptr) {
    NSURLSession::setHTTPLoader(nullptr);
  }
}

void DeferredMediaEngine::startLoading() {
  assertMainQueue();
  if (load_) return;
  load_ = std::make_shared<ModuleLoad>(loadModule_);
  // The job owns the ModuleLoad but not the engine, so the opening can finish after the engine is
  // gone, and settling is then skipped.
  DispatchQueue::global().async([load = load_, weakSelf = weak_from_this()] {
    load->run();
    DispatchQueue::main().async([weakSelf] {
      if (auto self = weakSelf.lock()) self->settle();
    });
  });
}

void DeferredMediaEngine::waitUntilReady() {
  assertMainQueue();
  startLoading();
  // Opens the module on this thread if the background job has not claimed it yet. Otherwise this
  // returns at once and the wait below lasts until the job is done.
  load_->run();
  load_->result.wait();
  // The job's own settle block cannot run while this call occupies the main queue. When it runs
  // later, it finds the outcome set and returns.
  settle();
}

void DeferredMediaEngine::settle() {
  assertMainQueue();
  if (engine_ || failure_) return;
  if (auto problem = load_->result.get()) {
    failure_ = NSError::make("AVFoundationErrorDomain", -11800,
                             "The operation could not be completed", *problem);
  } else if (!(engine_ = MediaEngineRegistry::make(name_, options_))) {
    failure_ =
        NSError::make("AVFoundationErrorDomain", -11800, "The operation could not be completed",
                      "the " + name_ + " engine is not registered");
  }
  if (failure_ && failed_) failed_(*failure_->localizedFailureReason);
  // A held call may hold more (a request's completion): each runs once, in order.
  auto held = std::move(held_);
  // The outcome is already set, so a whenReady call made from inside one of these runs immediately
  // and does not touch the list being walked.
  for (auto& call : held) call(engine_.get(), failure_);
}

void DeferredMediaEngine::whenReady(HeldCall call) {
  assertMainQueue();
  // Once settled, exactly one of the two arguments is null, so callers need to test only the
  // engine.
  if (engine_ || failure_) return call(engine_.get(), failure_);
  held_.push_back(std::move(call));
  startLoading();
}

void DeferredMediaEngine::probe(const std::shared_ptr<AVURLAsset>& asset,
                                std::function<void(AVAssetContents, NSErrorPtr)> done) {
  whenReady([asset, done = std::move(done)](MediaEngine* engine, const NSErrorPtr& failure) {
    if (engine) return engine->probe(asset, done);
    DispatchQueue::main().async([done, failure] { done({}, failure); });
  });
}

std::unique_ptr<MediaPlayback> DeferredMediaEngine::createPlayback(
    const std::shared_ptr<AVPlayerItem>& item) {
  // The caller needs a playback as the return value, so this cannot be queued as probe and
  // exportAsset are.
  if (!engine_ && !failure_) waitUntilReady();
  if (!engine_) return std::make_unique<UnavailablePlayback>();
  return engine_->createPlayback(item);
}

void DeferredMediaEngine::exportAsset(const MediaExportRequest& request,
                                      std::function<bool()> cancelled,
                                      std::function<void(MediaExportOutcome, NSErrorPtr)> done) {
  whenReady([request, cancelled = std::move(cancelled), done = std::move(done)](
                MediaEngine* engine, const NSErrorPtr& failure) {
    if (engine) return engine->exportAsset(request, cancelled, done);
    DispatchQueue::main().async([done, failure] { done(MediaExportOutcome::Failed, failure); });
  });
}
