/*
 * Keeps an in-memory model of the one audio session. Each configuring call asks takeFailure
 * whether it must fail, changes the stored state only if not, and hands its record to finish,
 * which logs it and reports the outcome. Failures arranged per operation win over the session's
 * own refusals. The log and the arranged failures belong to the shared session, so they carry over
 * from one user to the next until resetForTesting clears them.
 */
#include "platform/AVFAudio/AVAudioSession.h"

#include <utility>

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"

namespace {

// The error the device reports for a parameter it refuses (OSStatus paramErr).
NSErrorPtr badParameterError() {
  return NSError::make("NSOSStatusErrorDomain", -50,
                       "The operation couldn\u2019t be completed. (OSStatus error -50.)");
}

}  // namespace

std::shared_ptr<AVAudioSession> AVAudioSession::sharedInstance() {
  // Uses new directly because the constructor is private, where std::make_shared could not reach
  // it.
  static const std::shared_ptr<AVAudioSession> session(new AVAudioSession());
  return session;
}

const AVAudioSessionCategory& AVAudioSession::category() const {
  assertMainQueue();
  return category_;
}

AVAudioSessionCategoryOptions AVAudioSession::categoryOptions() const {
  assertMainQueue();
  return options_;
}

bool AVAudioSession::setCategory(const AVAudioSessionCategory& category, NSErrorPtr* error) {
  assertMainQueue();
  Call call{.operation = Operation::SetCategory, .category = category};
  // The category is checked first, but an arranged failure still takes precedence: an unknown
  // category then uses up that failure and reports its error instead of -50.
  NSErrorPtr failure =
      takeFailure(Operation::SetCategory,
                  AVAudioSessionCategoryIsKnown(category) ? nullptr : badParameterError());
  if (!failure) {
    category_ = category;
    options_ = AVAudioSessionCategoryOptionNone;
  }
  return finish(std::move(call), failure, error);
}

bool AVAudioSession::setCategory(const AVAudioSessionCategory& category,
                                 AVAudioSessionCategoryOptions options, NSErrorPtr* error) {
  assertMainQueue();
  Call call{.operation = Operation::SetCategory,
            .category = category,
            .options = options,
            .withOptions = true};
  // Only the category is checked; the options are stored and logged as given.
  NSErrorPtr failure =
      takeFailure(Operation::SetCategory,
                  AVAudioSessionCategoryIsKnown(category) ? nullptr : badParameterError());
  if (!failure) {
    category_ = category;
    options_ = options;
  }
  return finish(std::move(call), failure, error);
}

bool AVAudioSession::setActive(bool active, NSErrorPtr* error) {
  assertMainQueue();
  // Has no refusal of its own, so activation fails only when a failure was arranged.
  NSErrorPtr failure = takeFailure(Operation::SetActive, nullptr);
  if (!failure) active_ = active;
  return finish(Call{.operation = Operation::SetActive, .active = active}, failure, error);
}

bool AVAudioSession::overrideOutputAudioPort(AVAudioSessionPortOverride portOverride,
                                             NSErrorPtr* error) {
  assertMainQueue();
  // The speaker can only be forced while the session may record; "no override" is
  // always accepted.
  const bool refused = portOverride != AVAudioSessionPortOverrideNone &&
                       (portOverride != AVAudioSessionPortOverrideSpeaker ||
                        category_ != AVAudioSessionCategoryPlayAndRecord);
  // For example, Speaker under Playback gives -50 and portOverride_ keeps its earlier value, while
  // None under Playback goes through.
  NSErrorPtr failure =
      takeFailure(Operation::OverrideOutputAudioPort, refused ? badParameterError() : nullptr);
  if (!failure) portOverride_ = portOverride;
  return finish(Call{.operation = Operation::OverrideOutputAudioPort, .port = portOverride},
                failure, error);
}

void AVAudioSession::failNext(Operation operation, NSErrorPtr error) {
  // A null error is replaced here because takeFailure returns null to mean success; a queued null
  // would let the call succeed.
  failures_[operation].push_back(error ? std::move(error) : badParameterError());
}

void AVAudioSession::postRouteChange(AVAudioSessionRouteChangeReason reason) {
  assertMainQueue();
  NotificationCenter::defaultCenter().post(AVAudioSessionRouteChangeNotification,
                                           shared_from_this(),
                                           {{AVAudioSessionRouteChangeReasonKey, reason}});
}

void AVAudioSession::resetForTesting() {
  // Resets the fields in place, so pointers to the session that are already held stay valid and
  // see the launch state.
  AVAudioSession& session = *sharedInstance();
  session.category_ = AVAudioSessionCategorySoloAmbient;
  session.options_ = AVAudioSessionCategoryOptionNone;
  session.active_ = false;
  session.portOverride_ = AVAudioSessionPortOverrideNone;
  session.calls_.clear();
  session.failures_.clear();
}

// Uses up at most one arranged failure per call: with two queued for SetActive, the next two calls
// fail and the third succeeds.
NSErrorPtr AVAudioSession::takeFailure(Operation operation, NSErrorPtr refusal) {
  auto it = failures_.find(operation);
  if (it == failures_.end() || it->second.empty()) return refusal;
  NSErrorPtr arranged = std::move(it->second.front());
  it->second.pop_front();
  return arranged;
}

bool AVAudioSession::finish(Call call, NSErrorPtr failure, NSErrorPtr* error) {
  const bool succeeded = failure == nullptr;
  call.succeeded = succeeded;
  calls_.push_back(std::move(call));
  // On success *error is left untouched, so callers must go by the returned bool and not by the
  // error.
  if (!succeeded && error != nullptr) *error = std::move(failure);
  return succeeded;
}
