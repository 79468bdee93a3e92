#pragma once

#include <string>

// Media types, media characteristics and file types, as the device names them.
using AVMediaType = std::string;
using AVMediaCharacteristic = std::string;
using AVFileType = std::string;

inline const AVMediaType AVMediaTypeVideo = "vide";
inline const AVMediaType AVMediaTypeAudio = "soun";
inline const AVMediaType AVMediaTypeText = "text";
inline const AVMediaType AVMediaTypeSubtitle = "sbtl";
inline const AVMediaType AVMediaTypeClosedCaption = "clcp";
inline const AVMediaType AVMediaTypeMetadata = "meta";

inline const AVMediaCharacteristic AVMediaCharacteristicVisual = "public.visual";
inline const AVMediaCharacteristic AVMediaCharacteristicAudible = "public.audible";
inline const AVMediaCharacteristic AVMediaCharacteristicLegible = "public.legible";

inline const AVFileType AVFileTypeMPEG4 = "public.mpeg-4";
inline const AVFileType AVFileTypeQuickTimeMovie = "com.apple.quicktime-movie";

// The characteristic every track of `mediaType` has (visual, audible or legible); empty
// for other media types.
inline AVMediaCharacteristic AVMediaCharacteristicForMediaType(const AVMediaType& mediaType) {
  if (mediaType == AVMediaTypeVideo) return AVMediaCharacteristicVisual;
  if (mediaType == AVMediaTypeAudio) return AVMediaCharacteristicAudible;
  if (mediaType == AVMediaTypeText || mediaType == AVMediaTypeSubtitle ||
      mediaType == AVMediaTypeClosedCaption) {
    return AVMediaCharacteristicLegible;
  }
  return {};
}
