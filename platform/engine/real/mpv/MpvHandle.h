#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <mpv/client.h>

#include "platform/engine/real/RealEngineSettings.h"

// One libmpv player core, configured for the application: no configuration files, no
// scripts (neither the user's nor mpv's built-in console, statistics and automatic profile
// scripts, which would otherwise start Lua threads and set up fonts on the first load), no
// terminal, no key bindings, no external downloaders, TLS certificates verified; idle until
// a file is loaded and paused until told to play. Headless unless the settings ask for a
// window or sound.
//
// Threads: mpv runs its own core thread. `wakeup` (installed by setWakeup) is called on
// that thread whenever events are waiting; it must only schedule a drain elsewhere. Every
// other member is called from the owner's thread (the main queue).
//
// Destruction clears the wakeup callback first (mpv guarantees no call is running once that
// returns), then destroys the core, holding no lock of ours.
class MpvHandle {
 public:
  // A ready core, or null when mpv could not be created (reported on stderr). Any thread,
  // once useCNumericLocale has run on the main queue (create calls it when it has not).
  static std::unique_ptr<MpvHandle> create(const RealEngineSettings& settings);
  // mpv refuses to start unless numbers are formatted the C way: makes LC_NUMERIC "C" for
  // the process. Changing the locale is not thread-safe: main queue, before other threads
  // make cores.
  static void useCNumericLocale();
  ~MpvHandle();
  MpvHandle(const MpvHandle&) = delete;
  MpvHandle& operator=(const MpvHandle&) = delete;

  // Destroys `core` on a thread of its own (MpvCoreReaper): mpv takes up to tens of
  // milliseconds to stop a core that is playing. Its wakeup callback is cleared before this
  // returns, so nothing of the owner is called afterwards. Any thread.
  static void destroyInBackground(std::unique_ptr<MpvHandle> core);

  // `wakeup` must stay callable until this handle is destroyed or the callback replaced.
  void setWakeup(std::function<void()> wakeup);

  // The next waiting event; MPV_EVENT_NONE when there is none (never blocks).
  const mpv_event& nextEvent();
  // Writes one of mpv's log messages (its warnings and errors, which a core sends as events)
  // to the engine libraries' log. Any thread.
  static void log(const mpv_event_log_message& message);

  // Options and properties. Answer the mpv error code (0 or more on success).
  int setString(const char* name, const std::string& value);
  int setFlag(const char* name, bool value);
  int setDouble(const char* name, double value);
  int setStringList(const char* name, const std::vector<std::string>& values);
  // The same without waiting for mpv's core (busy for milliseconds while a file loads):
  // mpv takes them in order with the other requests sent without waiting (commandAsync), and
  // its reply, unasked for, carries id 0. A value read meanwhile may still be the earlier one.
  int setFlagAsync(const char* name, bool value);
  int setDoubleAsync(const char* name, double value);
  // A string without waiting; its reply carries `replyId`.
  int setStringAsync(const char* name, const std::string& value, std::uint64_t replyId = 0);
  std::optional<double> getDouble(const char* name) const;
  std::optional<std::string> getString(const char* name) const;
  int observe(std::uint64_t id, const char* name, mpv_format format);
  // Asks for a property without waiting: the value comes as MPV_EVENT_GET_PROPERTY_REPLY
  // carrying `replyId`.
  int getAsync(std::uint64_t replyId, const char* name, mpv_format format);

  // mpv stops at hook `name` of every file it loads until told to go on; each stop comes as
  // MPV_EVENT_HOOK with `replyId`, and continueHook takes the event's hook id.
  int addHook(std::uint64_t replyId, const char* name);
  int continueHook(std::uint64_t hookId);

  // Commands, each argument passed as it is (never parsed as a command line).
  int command(const std::vector<std::string>& arguments);
  // Completes with MPV_EVENT_COMMAND_REPLY carrying `replyId`.
  int commandAsync(std::uint64_t replyId, const std::vector<std::string>& arguments);

  mpv_handle* raw() const { return handle_; }

 private:
  explicit MpvHandle(mpv_handle* handle) : handle_(handle) {}
  static void onWakeup(void* context);

  mpv_handle* handle_;
  // Heap-held so the address mpv keeps stays valid while the member is reassigned.
  std::unique_ptr<std::function<void()>> wakeup_;
};
