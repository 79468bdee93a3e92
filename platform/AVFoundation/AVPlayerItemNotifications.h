#pragma once

#include <string>

// The notifications an item posts on the default center, always with the item as object
// and on the main queue.

// The item played to its end time (its duration or forward playback end time).
inline const std::string AVPlayerItemDidPlayToEndTimeNotification =
    "AVPlayerItemDidPlayToEndTimeNotification";
// The item could not play to its end; userInfo holds the NSErrorPtr under the key below.
inline const std::string AVPlayerItemFailedToPlayToEndTimeNotification =
    "AVPlayerItemFailedToPlayToEndTimeNotification";
inline const std::string AVPlayerItemFailedToPlayToEndTimeErrorKey =
    "AVPlayerItemFailedToPlayToEndTimeErrorKey";
// Media did not arrive in time to continue playback.
inline const std::string AVPlayerItemPlaybackStalledNotification =
    "AVPlayerItemPlaybackStalledNotification";
// A new entry was added to the item's access log.
inline const std::string AVPlayerItemNewAccessLogEntryNotification =
    "AVPlayerItemNewAccessLogEntry";
