// Presentation: the bare video layer or the system controls, resize mode, filter,
// subtitle style and now-playing controls.
#include "ios/Video/RCTVideo.h"

void RCTVideo::setResizeMode(const std::optional<std::string>& mode) {
  _resizeMode = mode;
}

void RCTVideo::setControls(bool controls) {
  _controls = controls;
}

void RCTVideo::setFilter(const std::optional<std::string>& filterName) {
  _filterName = filterName;
}

void RCTVideo::setFilterEnabled(bool filterEnabled) {
  _filterEnabled = filterEnabled;
}

void RCTVideo::setSubtitleStyle(const OptionalValue& style) {
  _subtitleStyle = style;
}

void RCTVideo::setShowNotificationControls(bool showNotificationControls) {
  _showNotificationControls = showNotificationControls;
}

void RCTVideo::usePlayerLayer() {}

void RCTVideo::usePlayerViewController() {}

void RCTVideo::removePlayerLayer() {
  _playerLayer.reset();
}
