/*
 * Maps an mpv error code to an NSError in one switch: three load failures get fixed wording, and
 * any other code quotes mpv's own text.
 */
#include "platform/engine/real/mpv/MpvFailure.h"

#include <mpv/client.h>

#include <string>

namespace {

constexpr const char* kDomain = "AVFoundationErrorDomain";
// Also the default's code, so only the reason text tells the two apart; MpvItemLoad::startCore
// writes the same number out.
constexpr std::int64_t kUnknown = -11800;
constexpr std::int64_t kFormatNotRecognized = -11828;
constexpr std::int64_t kFailedToParse = -11829;

}  // namespace

NSErrorPtr errorForMpvFailure(int mpvError) {
  switch (mpvError) {
    case MPV_ERROR_LOADING_FAILED:
      return NSError::make(kDomain, kUnknown, "The operation could not be completed",
                           "The media could not be opened or read.");
    case MPV_ERROR_UNKNOWN_FORMAT:
      return NSError::make(kDomain, kFormatNotRecognized, "Cannot Open",
                           "The media is damaged or in a format that is not supported.");
    case MPV_ERROR_NOTHING_TO_PLAY:
      return NSError::make(kDomain, kFailedToParse, "Cannot Open",
                           "The media has no audio or video that can be played.");
    // mpv_error_string answers codes it does not know with a generic static string, so the
    // concatenation never meets null and nothing is freed.
    default:
      return NSError::make(
          kDomain, kUnknown, "The operation could not be completed",
          std::string("The media engine failed: ") + mpv_error_string(mpvError) + ".");
  }
}
