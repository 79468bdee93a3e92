// Source loading: the src, textTracks and chapters properties.
#include "ios/Video/RCTVideo.h"

void RCTVideo::setSrc(const OptionalValue& source) {
  assertMainQueue();
  _source = VideoSource(source);
}

void RCTVideo::setTextTracks(const OptionalValue& textTracks) {
  assertMainQueue();
  _textTracks = TextTrack::listFrom(textTracks);
}

void RCTVideo::setChapters(const OptionalValue& chapters) {
  assertMainQueue();
  _chapters = Chapter::listFrom(chapters);
}
