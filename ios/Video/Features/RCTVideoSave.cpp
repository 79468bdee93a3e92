/*
 * Exports a player item's asset to a fresh file and reports the outcome through a promise. A save
 * first rejects what cannot start, then prepares the folder and configures the session, and last
 * hands both promise callbacks to the export's completion, which turns the session's final status
 * into one answer. The answer shape and the code list describe that promise to the script and must
 * stay in step with it.
 */
#include "ios/Video/Features/RCTVideoSave.h"

#include "platform/AVFoundation/AVAssetExportSession.h"
#include "platform/AVFoundation/AVPlayerItem.h"
#include "platform/Foundation/NSFileManager.h"
#include "platform/Foundation/NSURL.h"
#include "platform/Foundation/NSUUID.h"
#include "platform/core/RunLoop.h"

void RCTVideoSave::save(const OptionalValue& /*options*/, PromiseResolve resolve,
                        PromiseReject reject, const std::shared_ptr<AVPlayerItem>& playerItem) {
  assertMainQueue();
  if (!playerItem || !playerItem->asset()) {
    reject("ERROR_ASSET_NIL", "Asset is nil", nullptr);
    return;
  }
  auto exportSession = AVAssetExportSession::exportSessionWithAsset(
      playerItem->asset(), AVAssetExportPresetHighestQuality);
  if (!exportSession) {
    reject("ERROR_COULD_NOT_CREATE_EXPORT_SESSION", "Could not create export session", nullptr);
    return;
  }

  const std::string path = NSURL::fileURLWithPath(cacheDirectoryPath().value_or(""))
                               .URLByAppendingPathComponent("Videos")
                               .path();
  // A new name for every save: earlier exports are never overwritten.
  const std::string fileName = NSUUID::UUID().UUIDString() + ".mp4";
  // Has to run before the export, which writes into this folder. The result is not checked because
  // it is always true.
  ensureDirExists(path);
  const std::string outputPath =
      NSURL::fileURLWithPath(path).URLByAppendingPathComponent(fileName).path();
  const NSURL outputURL = NSURL::fileURLWithPath(outputPath);

  // The container type matches the ".mp4" ending given to the file name above.
  exportSession->setOutputFileType(AVFileTypeMPEG4);
  exportSession->setOutputURL(outputURL);
  exportSession->setVideoComposition(playerItem->videoComposition());
  exportSession->setShouldOptimizeForNetworkUse(true);
  // The completion holds the session until the export ends; it settles exactly once.
  exportSession->exportAsynchronouslyWithCompletionHandler(
      [exportSession, outputURL, resolve = std::move(resolve), reject = std::move(reject)] {
        // The status is read once the export has ended; whatever is neither cancelled nor failed
        // is answered as a success.
        switch (exportSession->status()) {
          case AVAssetExportSessionStatusCancelled:
            reject("ERROR_EXPORT_SESSION_CANCELLED", "Export session was cancelled",
                   exportSession->error());
            break;
          case AVAssetExportSessionStatusFailed:
            reject("ERROR_COULD_NOT_EXPORT_VIDEO", "Could not export video",
                   exportSession->error());
            break;
          default:
            resolve(Value{{"uri", outputURL.absoluteString()}});
            break;
        }
      });
}

ValueShape RCTVideoSave::answer() {
  return ValueShape::object(
             {ValueShape::field("uri", ValueShape::string(), "The file URL of the saved video.")})
      .named("SaveAnswer");
}

// A code newly passed to `reject` in `save` has to be added here too, or the script is not told of
// it.
std::vector<std::string> RCTVideoSave::rejectionCodes() {
  return {"ERROR_ASSET_NIL", "ERROR_COULD_NOT_CREATE_EXPORT_SESSION",
          "ERROR_COULD_NOT_EXPORT_VIDEO", "ERROR_EXPORT_SESSION_CANCELLED"};
}

std::optional<std::string> RCTVideoSave::cacheDirectoryPath() {
  return NSFileManager::defaultManager().cachesDirectory().path();
}

bool RCTVideoSave::ensureDirExists(const std::optional<std::string>& path) {
  const std::string directory = path.value_or("");
  auto& fileManager = NSFileManager::defaultManager();
  bool isDirectory = false;
  // A plain file at the path also leads to the creation attempt, since existing alone is not
  // enough.
  if (!fileManager.fileExistsAtPath(directory, &isDirectory) || !isDirectory) {
    // The null argument discards the error.
    fileManager.createDirectoryAtPath(directory, true, nullptr);
  }
  return true;
}
