#include "platform/engine/real/mpv/SpareMpvCore.h"

#include "platform/core/Dispatch.h"

void SpareMpvCore::prepare() {
  assertMainQueue();
  if (making_ || spare_) return;
  making_ = true;
  // mpv needs C number formatting: set here, on the main queue, so that the background job
  // never changes the locale while another thread reads it.
  MpvHandle::useCNumericLocale();
  DispatchQueue::global().async([weakSelf = weak_from_this(), settings = settings_, make = make_] {
    // std::function needs a copyable job: the core travels in a shared box.
    auto core = std::make_shared<std::unique_ptr<MpvHandle>>(make(settings));
    DispatchQueue::main().async([weakSelf, core] {
      if (auto self = weakSelf.lock()) {
        self->received(std::move(*core));
      } else {
        MpvHandle::destroyInBackground(std::move(*core));
      }
    });
  });
}

SpareMpvCore::~SpareMpvCore() {
  MpvHandle::destroyInBackground(std::move(spare_));
}

void SpareMpvCore::received(std::unique_ptr<MpvHandle> core) {
  making_ = false;
  if (spare_) {
    MpvHandle::destroyInBackground(std::move(core));
  } else {
    spare_ = std::move(core);
  }
}

std::unique_ptr<MpvHandle> SpareMpvCore::take() {
  assertMainQueue();
  auto core = std::move(spare_);
  if (!core) core = make_(settings_);
  return core;
}
