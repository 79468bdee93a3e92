#pragma once

#include <optional>
#include <string>

#include "platform/Foundation/NSError.h"
#include "platform/Foundation/NSURL.h"

// Error codes of the "NSCocoaErrorDomain" domain that file operations report.
enum NSCocoaFileErrorCode : std::int64_t {
  NSFileNoSuchFileError = 4,
  NSFileReadUnknownError = 256,
  NSFileReadNoPermissionError = 257,
  NSFileWriteUnknownError = 512,
  NSFileWriteNoPermissionError = 513,
  NSFileWriteFileExistsError = 516,
  NSFileWriteOutOfSpaceError = 640,
  NSFileWriteVolumeReadOnlyError = 642,
};

inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";

// The file system as the application sees it. Everything the application writes lives under
// one home directory, chosen once at start (the tests choose a fresh temporary directory).
// Safe to call from any thread: the operations hold no state beyond the home directory.
// A failing operation returns false (or nothing) and, when `error` is not null, stores an
// NSError with the OS error text as its description.
class NSFileManager {
 public:
  static NSFileManager& defaultManager();

  // Chooses the application home directory (made absolute; created when first needed).
  static void setHomeDirectory(const std::string& path);
  // Forgets the chosen home directory (for test fixtures that restore the state they found).
  static void resetHomeDirectory();
  // Absent until a home directory has been chosen.
  static std::optional<std::string> homeDirectory();

  // home/Library/Caches and home/Documents as file URLs, created when missing. Abort with a
  // clear message when no home directory has been chosen: nothing is written elsewhere.
  NSURL cachesDirectory() const;
  NSURL documentsDirectory() const;

  // Follows symbolic links. `isDirectory`, when given, is set only when the item exists.
  bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;

  // With intermediates, missing parents are made too and an existing directory is success;
  // without, the parent must exist and the path must not.
  bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                             NSErrorPtr* error) const;

  // Writes `bytes` to a new file in the same directory, then renames it over `path`: a
  // reader sees either the old contents or the new, never a part, and a failed write
  // leaves the old file as it was.
  bool writeData(const std::string& bytes, const std::string& path, NSErrorPtr* error) const;

  // The bytes of the regular file at `path`; absent when it is missing, unreadable, a
  // directory or any other kind of file (a FIFO is refused, never waited on).
  std::optional<std::string> contentsAtPath(const std::string& path) const;

  // Removes a file, a symbolic link (not its target) or a directory with its contents.
  bool removeItemAtPath(const std::string& path, NSErrorPtr* error) const;

 private:
  NSFileManager() = default;
  NSURL directoryUnderHome(const char* relative) const;
};
