/*
 * Turns FFmpeg error numbers, and conditions the engine finds by itself, into NSErrors. Trouble
 * reaching the media mostly goes to the URL domain, trouble with its content or with an export to
 * the AVFoundation one. Read failures pass through one chain of tests in which the first match
 * returns; the other functions build a fixed error, or one around the caller's reason. No state is
 * kept between calls.
 */
#include "platform/engine/real/ffmpeg/FfmpegErrors.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace {

const char* const kURLDomain = "NSURLErrorDomain";
const char* const kAVDomain = "AVFoundationErrorDomain";

// av_strerror fills the buffer with a generic text even for a number it does not know, so the
// sentence built around it is not left empty.
std::string ffmpegText(int averror) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(averror, text, sizeof text);
  return text;
}

}  // namespace

namespace FfmpegErrors {

// The kind of source changes the wording of some reasons and, for errors no test matches, also the
// domain and code.
NSErrorPtr forReadFailure(int averror, const FfmpegSource& source, bool timedOut) {
  const bool network = source.kind == FfmpegSource::Kind::Network;
  // Tested first because an abandoned open can carry any error number: with `timedOut` set, even a
  // not-found answer is reported as -1001.
  if (timedOut || averror == AVERROR(ETIMEDOUT)) {
    return NSError::make(kURLDomain, -1001, "The request timed out.",
                         "The server did not answer in time.");
  }
  if (averror == AVERROR(ENOENT) || averror == AVERROR_HTTP_NOT_FOUND) {
    return NSError::make(kURLDomain, -1100, "The requested URL was not found on this server.",
                         network ? "The server answered that the media does not exist."
                                 : "The file does not exist.");
  }
  if (averror == AVERROR(ECONNREFUSED)) {
    return NSError::make(kURLDomain, -1004, "Could not connect to the server.",
                         "The server refused the connection.");
  }
  if (averror == AVERROR(EACCES) || averror == AVERROR(EPERM) ||
      averror == AVERROR_HTTP_UNAUTHORIZED || averror == AVERROR_HTTP_FORBIDDEN) {
    return NSError::make(
        kURLDomain, -1102, "You do not have permission to access the requested resource.",
        network ? "The server refused access to the media." : "The file cannot be read.");
  }
  // Statuses with a meaning of their own were taken above, so a 403 gives -1102 while a 410 or a
  // 503 ends here as -1011.
  if (averror == AVERROR_HTTP_BAD_REQUEST || averror == AVERROR_HTTP_OTHER_4XX ||
      averror == AVERROR_HTTP_SERVER_ERROR) {
    return NSError::make(kURLDomain, -1011, "The server returned a bad response.",
                         "The server answered the request for the media with an error.");
  }
  if (averror == AVERROR(EISDIR)) {
    return NSError::make(kAVDomain, -11828, "Cannot Open", "The URL names a folder, not media.");
  }
  // FfmpegInput::open also sends refused formats and unrecognisable local files here, as
  // AVERROR_DEMUXER_NOT_FOUND. A local file whose bytes do look like a known container keeps
  // AVERROR_INVALIDDATA and is called damaged below.
  if (averror == AVERROR_DEMUXER_NOT_FOUND || averror == AVERROR_DECODER_NOT_FOUND ||
      averror == AVERROR_STREAM_NOT_FOUND || averror == AVERROR_PROTOCOL_NOT_FOUND) {
    return unsupportedMedia();
  }
  if (averror == AVERROR_INVALIDDATA || averror == AVERROR_EOF) {
    return NSError::make(kAVDomain, -11829, "Cannot Open", "The media may be damaged.");
  }
  // Whatever is left is judged by its source: a broken read from a server counts as a lost
  // connection, one from a file as a general failure, both with FFmpeg's own text.
  if (network) {
    return NSError::make(kURLDomain, -1005, "The network connection was lost.",
                         "Reading the media failed: " + ffmpegText(averror) + ".");
  }
  return NSError::make(kAVDomain, -11800, "The operation could not be completed",
                       "Reading the media failed: " + ffmpegText(averror) + ".");
}

NSErrorPtr unsupportedURL() {
  return NSError::make(kURLDomain, -1002, "unsupported URL",
                       "Only file, http and https URLs can be played.");
}

NSErrorPtr unsupportedMedia() {
  return NSError::make(kAVDomain, -11828, "Cannot Open", "This media format is not supported.");
}

NSErrorPtr endedEarly() {
  return NSError::make(kAVDomain, -11800, "The operation could not be completed",
                       "The media ends before its stated duration: it may be damaged or cut "
                       "short.");
}

NSErrorPtr exportFailure(const std::string& reason) {
  return NSError::make(kAVDomain, -11800, "The operation could not be completed", reason);
}

NSErrorPtr exportCancelled() {
  return NSError::make(kAVDomain, -11847, "Operation Interrupted", "The export was cancelled.");
}

}  // namespace FfmpegErrors
