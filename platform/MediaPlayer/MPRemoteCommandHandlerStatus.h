/*
 * Gives handlers one int-sized answer: zero for success and a distinct positive value for each
 * kind of failure.
 */
#pragma once

// What a remote command handler answers.
enum MPRemoteCommandHandlerStatus : int {
  MPRemoteCommandHandlerStatusSuccess = 0,
  MPRemoteCommandHandlerStatusNoSuchContent = 100,
  MPRemoteCommandHandlerStatusNoActionableNowPlayingItem = 110,
  MPRemoteCommandHandlerStatusDeviceNotFound = 120,
  MPRemoteCommandHandlerStatusCommandFailed = 200,
};
