#pragma once

#include <string>
#include <vector>

// A WebVTT subtitle rendition of an HLS stream as one WebVTT document whose cue times are on
// the item's timeline, so that the real engine can load the rendition whole as a subtitle
// track of its own.
//
// Each segment's X-TIMESTAMP-MAP header ("MPEGTS:<90 kHz ticks>,LOCAL:<cue time>") says which
// time of the media's MPEG-2 clock a cue time stands for; a segment without one maps cue time
// 0 to tick 0. The item's time zero is the media's first presentation time (`mediaStart`, on
// that clock). So a cue at `t` plays at t - LOCAL + MPEGTS / 90000 - mediaStart.
//
// Only cues are kept (NOTE, STYLE and REGION blocks, identifiers and the segments' headers
// are dropped), with their settings and text. A cue that spans segments is repeated in each
// of them: it is kept once. A cue ending before time zero is dropped, one starting before it
// starts at zero. Cues are in order of their start. Input that is not WebVTT adds nothing.
class HlsSubtitleDocument {
 public:
  // A cue of the document, in seconds on the item's timeline, with its text as a viewer reads
  // it: markup tags left out, character references (&amp; &lt; &gt; &nbsp; &lrm; &rlm;) read.
  struct Cue {
    double start = 0;
    double end = 0;
    std::string text;
  };

  // The document and its cues, read in one pass; in time linear in the segments' size (a
  // rendition of 100,000 cues is read in well under a second). Pure: any thread.
  struct Read {
    std::string document;
    std::vector<Cue> cues;
  };
  static Read read(const std::vector<std::string>& segments, double mediaStart);

  static std::string assemble(const std::vector<std::string>& segments, double mediaStart);
  // The cues of the same document, in the same order.
  static std::vector<Cue> cues(const std::vector<std::string>& segments, double mediaStart);
};
