#pragma once

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/AVFAudio/AVAudioSessionCategory.h"
#include "platform/AVFAudio/AVAudioSessionCategoryOptions.h"
#include "platform/AVFAudio/AVAudioSessionPortOverride.h"
#include "platform/AVFAudio/AVAudioSessionRouteChange.h"
#include "platform/Foundation/NSError.h"

// The application's one audio session. Main queue only.
//
// Every configuring operation answers true on success; on failure it answers false,
// stores the error in `*error` when `error` is not null, and leaves the session as it
// was. Besides the failures that tests arrange with failNext(), the session refuses, as
// the device does, a category it does not know and the speaker override outside the
// play-and-record category.
class AVAudioSession : public std::enable_shared_from_this<AVAudioSession> {
 public:
  enum class Operation { SetCategory, SetActive, OverrideOutputAudioPort };

  // One configuring call as the session received it, successful or not.
  struct Call {
    Operation operation;
    AVAudioSessionCategory category{};  // SetCategory: the category asked for
    AVAudioSessionCategoryOptions options = AVAudioSessionCategoryOptionNone;
    bool withOptions = false;  // SetCategory: the overload with options was called
    bool active = false;       // SetActive: the state asked for
    AVAudioSessionPortOverride port = AVAudioSessionPortOverrideNone;
    bool succeeded = false;

    bool operator==(const Call&) const = default;
  };

  static std::shared_ptr<AVAudioSession> sharedInstance();

  AVAudioSession(const AVAudioSession&) = delete;
  AVAudioSession& operator=(const AVAudioSession&) = delete;

  // SoloAmbient with no options until the application sets one.
  const AVAudioSessionCategory& category() const;
  AVAudioSessionCategoryOptions categoryOptions() const;

  // Sets the category; its options become none.
  bool setCategory(const AVAudioSessionCategory& category, NSErrorPtr* error);
  bool setCategory(const AVAudioSessionCategory& category, AVAudioSessionCategoryOptions options,
                   NSErrorPtr* error);
  bool setActive(bool active, NSErrorPtr* error);
  bool overrideOutputAudioPort(AVAudioSessionPortOverride portOverride, NSErrorPtr* error);

  // What tests read and arrange.
  bool isActive() const { return active_; }
  AVAudioSessionPortOverride outputPortOverride() const { return portOverride_; }
  const std::vector<Call>& calls() const { return calls_; }
  // The next call of `operation` fails with `error` (a generic one when null). Several
  // arranged failures of one operation are used in the order given.
  void failNext(Operation operation, NSErrorPtr error = nullptr);
  // Posts AVAudioSessionRouteChangeNotification synchronously, as the device does when
  // the route changes, with `reason` under AVAudioSessionRouteChangeReasonKey.
  void postRouteChange(AVAudioSessionRouteChangeReason reason);
  // Puts the shared session back to its launch state and forgets calls and failures.
  static void resetForTesting();

 private:
  AVAudioSession() = default;
  // The arranged failure of `operation`, else `refusal`, else none.
  NSErrorPtr takeFailure(Operation operation, NSErrorPtr refusal);
  bool finish(Call call, NSErrorPtr failure, NSErrorPtr* error);

  AVAudioSessionCategory category_ = AVAudioSessionCategorySoloAmbient;
  AVAudioSessionCategoryOptions options_ = AVAudioSessionCategoryOptionNone;
  bool active_ = false;
  AVAudioSessionPortOverride portOverride_ = AVAudioSessionPortOverrideNone;
  std::vector<Call> calls_;
  std::map<Operation, std::deque<NSErrorPtr>> failures_;
};
