#pragma once

#include <functional>

#include "platform/AVFoundation/MediaEngine.h"
#include "platform/Foundation/NSError.h"

// The real engine's export: writes the request's asset to its output URL as an MPEG-4 (or
// QuickTime) file with the FFmpeg libraries.
//
// - Without a video composition, or with one whose filters are not known here, every stream
//   the file can hold is copied as it is.
// - With a composition whose handler applies named Core Image filters, the video goes through
//   the same filters as an FFmpeg graph (VideoFilterNames.h) and is encoded again; audio and
//   timed text are copied.
// - A composition asset is exported from the URL asset behind its video (or audio) track.
//
// Called on the main queue. The work runs on DispatchQueue::global(); `cancelled` is asked on
// the main queue only (at the start and then every 100 ms) and a true answer ends the export
// as Cancelled. `done` runs once, on the main queue. The file is written under a temporary
// name beside the output and renamed only once complete, so a failed or cancelled export
// leaves nothing behind and never reports a half-written file. An existing file at the output
// URL is not replaced. Exports of media longer than 30 s log their progress in tenths.
class FfmpegExport {
 public:
  static void run(const MediaExportRequest& request, std::function<bool()> cancelled,
                  std::function<void(MediaExportOutcome, NSErrorPtr)> done);
};
