// Every record of the component built from an arbitrary JSON value, alone and as the
// entries of the lists the script sends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ios/Video/Chapter.h"
#include "ios/Video/CustomMetadata.h"
#include "ios/Video/SelectedTrackCriteria.h"
#include "ios/Video/SubtitleStyle.h"
#include "ios/Video/TextTrack.h"
#include "ios/Video/VideoSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Value value = Value::parse(std::string(reinterpret_cast<const char*>(data), size), nullptr,
                                   /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  const OptionalValue json(value);
  VideoSource source(json);
  CustomMetadata metadata(json);
  TextTrack track(json);
  Chapter chapter(json);
  SelectedTrackCriteria criteria(json);
  SubtitleStyle style(json);
  TextTrack::listFrom(json);
  Chapter::listFrom(json);
  // What a record keeps goes back to the script as it came.
  if (source.json) (void)source.json->dump(-1, ' ', false, Value::error_handler_t::replace);
  return 0;
}
