#pragma once

#include <optional>
#include <string_view>

#include "platform/Foundation/NSData.h"

// The bytes that a "data:" URL carries in itself (RFC 2397):
//   data:[<media type>][;base64],<data>
// The data part is percent-decoded, then base64-decoded when the parameters before the
// comma end in ";base64" (any case). A fragment ("#...") is not part of the data. Absent
// when the text is not a data URL, has no comma, or its data does not decode.
std::optional<NSData> dataURLContents(std::string_view url);
