/*
 * Loads the FFmpeg libraries at run time and fills a table with the functions the image codec
 * calls. The outcome is all or nothing: callers get a table with each pointer resolved, or null.
 * The handles are not closed, so the pointers stay valid as long as the process runs.
 */
#include "platform/UIKit/ImageCodecLibraries.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

extern "C" {
#include <libavcodec/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswscale/version.h>
}

namespace {

// The shared library of the major version the headers describe: another major version has
// another binary interface.
void* openLibrary(const char* name, int major) {
  // The name "libx" with major 7 gives "libx.so.7".
  const std::string file = std::string(name) + ".so." + std::to_string(major);
  // Global, so that a real engine opened later shares the same instances.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) std::fprintf(stderr, "[warning] images cannot be decoded: %s\n", dlerror());
  return handle;
}

// Function is deduced from the table's member, so the looked-up address is cast to exactly the
// type that member declares.
template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (!function) std::fprintf(stderr, "[warning] images cannot be decoded: no %s\n", name);
  return function != nullptr;
}

// Uses one name both as the symbol to look up and as the table member to fill, so the two cannot
// drift apart.
#define KAVRI_RESOLVE(library, name) resolve(library, #name, table.name)

const ImageCodecLibraries* open() {
  static ImageCodecLibraries table{};
  // libavutil comes first because the other two depend on it. Each step runs only if the one
  // before succeeded, so a failure prints a single warning and a non-null `scale` means that all
  // three are open.
  void* util = openLibrary("libavutil", LIBAVUTIL_VERSION_MAJOR);
  void* codec = util ? openLibrary("libavcodec", LIBAVCODEC_VERSION_MAJOR) : nullptr;
  void* scale = codec ? openLibrary("libswscale", LIBSWSCALE_VERSION_MAJOR) : nullptr;
  if (!scale) return nullptr;
  // The chain stops at the first missing symbol, leaving the later members null; the table is then
  // not handed out.
  const bool complete =
      KAVRI_RESOLVE(util, av_log_set_level) && KAVRI_RESOLVE(util, av_frame_alloc) &&
      KAVRI_RESOLVE(util, av_frame_free) && KAVRI_RESOLVE(util, av_frame_get_buffer) &&
      KAVRI_RESOLVE(codec, av_packet_alloc) && KAVRI_RESOLVE(codec, av_packet_free) &&
      KAVRI_RESOLVE(codec, avcodec_find_decoder) && KAVRI_RESOLVE(codec, avcodec_find_encoder) &&
      KAVRI_RESOLVE(codec, avcodec_alloc_context3) && KAVRI_RESOLVE(codec, avcodec_free_context) &&
      KAVRI_RESOLVE(codec, avcodec_open2) && KAVRI_RESOLVE(codec, avcodec_send_packet) &&
      KAVRI_RESOLVE(codec, avcodec_receive_frame) && KAVRI_RESOLVE(codec, avcodec_send_frame) &&
      KAVRI_RESOLVE(codec, avcodec_receive_packet) && KAVRI_RESOLVE(scale, sws_getContext) &&
      KAVRI_RESOLVE(scale, sws_scale) && KAVRI_RESOLVE(scale, sws_freeContext);
  if (!complete) return nullptr;
  // The libraries would otherwise print their complaints about damaged data to stderr.
  table.av_log_set_level(AV_LOG_QUIET);
  return &table;
}

#undef KAVRI_RESOLVE

}  // namespace

// The static is initialised once, even when several threads call at the same time. A failure is
// remembered too: later calls return null without trying again or repeating the warning.
const ImageCodecLibraries* ImageCodecLibraries::get() {
  static const ImageCodecLibraries* const table = open();
  return table;
}
