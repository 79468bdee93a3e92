/*
 * Merges many render requests into one main-queue task: the first request raises `posted`, and
 * later ones return early until the task starts. The task holds the render function weakly, so a
 * function uninstalled or replaced meanwhile is not run.
 */
#include "platform/UIKit/CARenderServer.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/core/Dispatch.h"

namespace {
struct Server {
  std::mutex mutex;
  std::shared_ptr<std::function<void()>> render;
  std::atomic<bool> installed{false};
  std::atomic<bool> posted{false};
};
Server& server() {
  static Server* instance = new Server();  // used by threads that may outlive static data
  return *instance;
}
}  // namespace

void CARenderServer::install(std::function<void()> render) {
  auto& s = server();
  std::lock_guard lock(s.mutex);
  s.render = render ? std::make_shared<std::function<void()>>(std::move(render)) : nullptr;
  s.installed = s.render != nullptr;
  s.posted = false;
}

void CARenderServer::setNeedsRender() {
  auto& s = server();
  if (!s.installed || s.posted.exchange(true)) return;
  std::weak_ptr<std::function<void()>> weak;
  {
    std::lock_guard lock(s.mutex);
    weak = s.render;
  }
  DispatchQueue::main().async([weak] {
    // Lowered before rendering, so that a change made during the render posts another pass instead
    // of being lost.
    server().posted = false;
    if (auto render = weak.lock()) (*render)();
  });
}
