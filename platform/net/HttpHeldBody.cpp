/*
 * Holds a body in memory while it arrives, so that readers can send ranges of it before it is
 * complete. append() and finish() wake the readers waiting in sendRange(); one mutex guards the
 * shared state.
 */
#include "platform/net/HttpHeldBody.h"

#include <algorithm>

#include "platform/net/HttpFailures.h"

std::uint64_t HttpHeldBody::size() const {
  std::lock_guard lock(mutex_);
  return bytes_.size();
}

void HttpHeldBody::append(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    // Bytes past the total are dropped: with 90 of 100 held, 20 more add 10. The min keeps the
    // unsigned subtraction from wrapping.
    const std::uint64_t room = total_ - std::min<std::uint64_t>(total_, bytes_.size());
    bytes_.append(
        bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(room, bytes.size()))));
  }
  arrived_.notify_all();
}

void HttpHeldBody::finish(NSErrorPtr error) {
  {
    std::lock_guard lock(mutex_);
    // The first outcome stands.
    if (finished_) return;
    finished_ = true;
    // Short of the total without an error is a failure all the same.
    error_ = bytes_.size() < total_ && !error ? HttpFailures::connectionLost() : std::move(error);
  }
  arrived_.notify_all();
}

bool HttpHeldBody::failedBefore(std::uint64_t end) const {
  std::lock_guard lock(mutex_);
  return finished_ && error_ && bytes_.size() < end;
}

// Blocks until bytes come or finish() is called; bytes already held are still sent after a
// failure.
bool HttpHeldBody::sendRange(std::uint64_t first, std::uint64_t end, const Send& send) const {
  constexpr std::size_t kSlice = 256 * 1024;
  std::uint64_t at = first;
  while (at < end) {
    std::string slice;
    {
      std::unique_lock lock(mutex_);
      arrived_.wait(lock, [&] { return bytes_.size() > at || finished_; });
      if (bytes_.size() <= at) return false;  // finished short of the range
      const std::uint64_t until = std::min<std::uint64_t>({end, bytes_.size(), at + kSlice});
      slice.assign(bytes_, static_cast<std::size_t>(at), static_cast<std::size_t>(until - at));
    }
    // Sent outside the lock: a slow reader holds up no other.
    if (!send(slice)) return false;
    at += slice.size();
  }
  return true;
}
