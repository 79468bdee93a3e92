#include "platform/engine/real/mpv/MpvHandle.h"
#include "platform/engine/real/ffmpeg/EngineLibraryLog.h"
#include "platform/engine/real/ffmpeg/FfmpegFormats.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/core/LeakSuppressions.h"
#include "platform/engine/real/mpv/MpvCoreReaper.h"

namespace {

// mpv_command_node takes an array node whose strings stay owned by the caller.
class StringArrayNode {
 public:
  explicit StringArrayNode(const std::vector<std::string>& values) : nodes_(values.size()) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      nodes_[i].format = MPV_FORMAT_STRING;
      nodes_[i].u.string = const_cast<char*>(values[i].c_str());
    }
    list_.num = static_cast<int>(nodes_.size());
    list_.values = nodes_.data();
    list_.keys = nullptr;
    node_.format = MPV_FORMAT_NODE_ARRAY;
    node_.u.list = &list_;
  }
  mpv_node* node() { return &node_; }

 private:
  std::vector<mpv_node> nodes_;
  mpv_node_list list_{};
  mpv_node node_{};
};

}  // namespace

KAVRI_USES_LEAK_SUPPRESSIONS;

namespace {
bool exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The sound output for a process that asked for sound: the desktop's sound server when its
// socket is there, else the sound card when the system has one, else none. Chosen here, so
// that mpv probes nothing that is not there: the sound libraries' own messages about missing
// servers, configuration files and cards would otherwise reach standard error.
std::string soundOutput() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = runtime && *runtime ? runtime : "";
  if (!folder.empty() && exists(folder + "/pipewire-0")) return "pipewire";
  if (std::getenv("PULSE_SERVER") || (!folder.empty() && exists(folder + "/pulse/native"))) {
    return "pulse";
  }
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("pcmC") && name.ends_with("p")) return "alsa";
  }
  return "null";
}
}  // namespace

void MpvHandle::useCNumericLocale() {
  const char* current = std::setlocale(LC_NUMERIC, nullptr);
  if (!current || std::strcmp(current, "C") != 0) std::setlocale(LC_NUMERIC, "C");
}

std::unique_ptr<MpvHandle> MpvHandle::create(const RealEngineSettings& settings) {
  useCNumericLocale();
  mpv_handle* raw = mpv_create();
  if (!raw) {
    std::fprintf(stderr, "kavri: libmpv could not create a player\n");
    return nullptr;
  }
  std::unique_ptr<MpvHandle> handle(new MpvHandle(raw));
  struct Option {
    const char* name;
    const char* value;
  };
  const std::string sound = settings.audio ? soundOutput() : "null";
  const std::string readableFormats =
      std::string("format_whitelist=[") + FfmpegFormats::kReadable + "]";
  const Option options[] = {
      {"config", "no"},
      {"load-scripts", "no"},
      {"load-stats-overlay", "no"},
      {"load-osd-console", "no"},
      {"load-auto-profiles", "no"},
      {"terminal", "no"},
      {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"},
      {"ytdl", "no"},
      {"idle", "yes"},
      {"tls-verify", "yes"},
      // The item stays at its end (paused) instead of unloading, as a player item does.
      {"keep-open", "yes"},
      {"pause", "yes"},
      // No subtitle shows until the item's choice is known.
      {"sid", "no"},
      {"osc", "no"},
      // With a screen, the picture goes to the application, which draws it in the element's
      // place (MpvPicture): mpv opens no window and no display connection of its own, probes
      // no graphics device, and a core makes nothing visible before it plays.
      {"vo", settings.window ? "libmpv" : "null"},
      {"ao", sound.c_str()},
      {"force-window", "no"},
      {"hwdec", "no"},
      // Nothing of mpv's own on-screen display: the playback controls are the application's
      // (its on-screen controller, osc, is off above and never loaded).
      {"osd-level", "0"},
      // Sized for one element of a screen that may show a dozen (a channel mosaic): one
      // decoder thread (FFmpeg's own choice is one per processor and one more, each holding
      // frames of its own: some 4 MiB an element at 640x360), and a demuxer cache of 32 MiB
      // ahead and 8 MiB behind (mpv's 150 MiB and 50 MiB would let a dozen network streams
      // take gigabytes).
      {"vd-lavc-threads", "1"},
      {"demuxer-max-bytes", "32MiB"},
      {"demuxer-max-back-bytes", "8MiB"},
      // FFmpeg reads only what a video player plays (see FfmpegFormats).
      {"demuxer-lavf-o", readableFormats.c_str()},
  };
  for (const auto& option : options) {
    if (*option.value == '\0') continue;  // mpv's own choice
    mpv_set_option_string(raw, option.name, option.value);
  }
  if (settings.untimed) {
    mpv_set_option_string(raw, "untimed", "yes");
    mpv_set_option_string(raw, "ao-null-untimed", "yes");
  }
  if (int status = mpv_initialize(raw); status < 0) {
    std::fprintf(stderr, "kavri: libmpv could not start: %s\n", mpv_error_string(status));
    return nullptr;
  }
  // mpv's warnings come as events (to the engine's log); FFmpeg's lines, which mpv's first
  // core takes over, go there directly.
  mpv_request_log_messages(raw, "warn");
  EngineLibraryLog::claimFfmpegLog();
  return handle;
}

MpvHandle::~MpvHandle() {
  mpv_set_wakeup_callback(handle_, nullptr, nullptr);
  mpv_terminate_destroy(handle_);
  // The last core gone, mpv would write FFmpeg's lines to standard error.
  EngineLibraryLog::claimFfmpegLog();
}

void MpvHandle::destroyInBackground(std::unique_ptr<MpvHandle> core) {
  if (!core) return;
  mpv_set_wakeup_callback(core->handle_, nullptr, nullptr);
  MpvCoreReaper::destroy(std::move(core));
}

void MpvHandle::setWakeup(std::function<void()> wakeup) {
  mpv_set_wakeup_callback(handle_, nullptr, nullptr);
  wakeup_ = std::make_unique<std::function<void()>>(std::move(wakeup));
  mpv_set_wakeup_callback(handle_, &MpvHandle::onWakeup, wakeup_.get());
}

void MpvHandle::onWakeup(void* context) {
  (*static_cast<std::function<void()>*>(context))();
}

const mpv_event& MpvHandle::nextEvent() {
  return *mpv_wait_event(handle_, 0);
}

void MpvHandle::log(const mpv_event_log_message& message) {
  std::string text = message.text ? message.text : "";
  while (!text.empty() && text.back() == '\n') text.pop_back();
  EngineLibraryLog::write(std::string("mpv: ") + (message.prefix ? message.prefix : "") + ": " +
                          text);
}

int MpvHandle::setString(const char* name, const std::string& value) {
  return mpv_set_property_string(handle_, name, value.c_str());
}

int MpvHandle::setFlag(const char* name, bool value) {
  int flag = value ? 1 : 0;
  return mpv_set_property(handle_, name, MPV_FORMAT_FLAG, &flag);
}

int MpvHandle::setDouble(const char* name, double value) {
  return mpv_set_property(handle_, name, MPV_FORMAT_DOUBLE, &value);
}

int MpvHandle::setFlagAsync(const char* name, bool value) {
  int flag = value ? 1 : 0;
  return mpv_set_property_async(handle_, 0, name, MPV_FORMAT_FLAG, &flag);
}

int MpvHandle::setDoubleAsync(const char* name, double value) {
  return mpv_set_property_async(handle_, 0, name, MPV_FORMAT_DOUBLE, &value);
}

int MpvHandle::setStringAsync(const char* name, const std::string& value,
                              std::uint64_t replyId) {
  const char* text = value.c_str();
  return mpv_set_property_async(handle_, replyId, name, MPV_FORMAT_STRING, &text);
}

int MpvHandle::setStringList(const char* name, const std::vector<std::string>& values) {
  StringArrayNode node(values);
  return mpv_set_property(handle_, name, MPV_FORMAT_NODE, node.node());
}

std::optional<double> MpvHandle::getDouble(const char* name) const {
  double value = 0;
  if (mpv_get_property(handle_, name, MPV_FORMAT_DOUBLE, &value) < 0) return std::nullopt;
  return value;
}

std::optional<std::string> MpvHandle::getString(const char* name) const {
  char* value = mpv_get_property_string(handle_, name);
  if (!value) return std::nullopt;
  std::string copy(value);
  mpv_free(value);
  return copy;
}

int MpvHandle::getAsync(std::uint64_t replyId, const char* name, mpv_format format) {
  return mpv_get_property_async(handle_, replyId, name, format);
}

int MpvHandle::addHook(std::uint64_t replyId, const char* name) {
  return mpv_hook_add(handle_, replyId, name, 0);
}

int MpvHandle::continueHook(std::uint64_t hookId) {
  return mpv_hook_continue(handle_, hookId);
}

int MpvHandle::observe(std::uint64_t id, const char* name, mpv_format format) {
  return mpv_observe_property(handle_, id, name, format);
}

int MpvHandle::command(const std::vector<std::string>& arguments) {
  StringArrayNode node(arguments);
  return mpv_command_node(handle_, node.node(), nullptr);
}

int MpvHandle::commandAsync(std::uint64_t replyId, const std::vector<std::string>& arguments) {
  StringArrayNode node(arguments);
  return mpv_command_node_async(handle_, replyId, node.node());
}
