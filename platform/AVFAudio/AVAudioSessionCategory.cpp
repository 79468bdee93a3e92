/*
 * Checks a category name against the known strings by exact, case-sensitive comparison, so an
 * empty or misspelled name gives false.
 */
#include "platform/AVFAudio/AVAudioSessionCategory.h"

bool AVAudioSessionCategoryIsKnown(const AVAudioSessionCategory& category) {
  for (const auto* known :
       {&AVAudioSessionCategoryAmbient, &AVAudioSessionCategorySoloAmbient,
        &AVAudioSessionCategoryPlayback, &AVAudioSessionCategoryRecord,
        &AVAudioSessionCategoryPlayAndRecord, &AVAudioSessionCategoryMultiRoute}) {
    if (category == *known) return true;
  }
  return false;
}
