#pragma once

#include <string>

#include "platform/Foundation/NSError.h"
#include "platform/engine/real/ffmpeg/FfmpegSource.h"

// The errors the real engine reports for media it cannot read, in the domains and codes the
// device uses, so the component describes them the same way whichever engine runs.
namespace FfmpegErrors {

// Why opening or reading `source` failed with the FFmpeg error `averror`. `timedOut` marks an
// open abandoned by the engine's own time limit.
NSErrorPtr forReadFailure(int averror, const FfmpegSource& source, bool timedOut);
// A URL whose scheme the engine does not read.
NSErrorPtr unsupportedURL();
// The container opened but holds nothing that can be decoded.
NSErrorPtr unsupportedMedia();
// The media's data stops before the duration its index states (a download cut short): the
// item cannot play to its end.
NSErrorPtr endedEarly();
// Writing an export failed: `reason` says at which step.
NSErrorPtr exportFailure(const std::string& reason);
// The export was stopped before it finished.
NSErrorPtr exportCancelled();

}  // namespace FfmpegErrors
