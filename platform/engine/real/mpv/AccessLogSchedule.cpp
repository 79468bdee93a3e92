#include "platform/engine/real/mpv/AccessLogSchedule.h"

#include "platform/core/Dispatch.h"

AccessLogSchedule::AccessLogSchedule(Bytes bytes, Entry entry)
    : bytes_(std::move(bytes)), entry_(std::move(entry)) {}

AccessLogSchedule::~AccessLogSchedule() = default;

void AccessLogSchedule::start() {
  assertMainQueue();
  if (started_ || stopped_) return;
  started_ = true;
  logNow();
}

void AccessLogSchedule::variantChanged() {
  assertMainQueue();
  if (!started_ || stopped_) return;
  logNow();
}

void AccessLogSchedule::stop() {
  stopped_ = true;
  ++generation_;
}

void AccessLogSchedule::logNow() {
  bytesAtLastEntry_ = bytes_();
  entry_();
  scheduleNext();
}

void AccessLogSchedule::scheduleNext() {
  const std::uint64_t generation = ++generation_;
  std::weak_ptr<bool> alive = alive_;
  DispatchQueue::main().asyncAfter(kInterval, [this, alive, generation] {
    if (!alive.lock() || stopped_ || generation != generation_) return;
    // Nothing came since the last entry (the item paused, or read everything): no entry,
    // but the log goes on once data comes again.
    if (bytes_() == bytesAtLastEntry_) {
      scheduleNext();
      return;
    }
    logNow();
  });
}
