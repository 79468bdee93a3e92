// Application state and audio route.
#include "ios/Video/RCTVideo.h"

void RCTVideo::applicationWillResignActive(const Notification&) {}
void RCTVideo::applicationDidBecomeActive(const Notification&) {}
void RCTVideo::applicationDidEnterBackground(const Notification&) {}
void RCTVideo::applicationWillEnterForeground(const Notification&) {}
void RCTVideo::audioRouteChanged(const Notification&) {}
