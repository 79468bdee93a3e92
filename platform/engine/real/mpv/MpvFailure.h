#pragma once

#include "platform/Foundation/NSError.h"

// The error a player item reports when mpv could not open or play its media (`mpvError` is
// a negative mpv error code, as an end-file event carries it).
NSErrorPtr errorForMpvFailure(int mpvError);
