/*
 * Carries out file operations through POSIX calls and std::filesystem, and keeps the home
 * directory that the caches and documents folders hang from. The home directory is the one piece
 * of shared state, behind a mutex, and has to be set before either folder is asked for. The
 * operations that take an error pointer send their failures through one helper, which turns the
 * errno value into a Cocoa code and text; writing goes by way of a temporary file and a rename.
 */
#include "platform/Foundation/NSFileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace {

std::mutex homeMutex;
std::optional<std::string> home;

enum class Access { Read, Write };

// The same errno gives different codes for reading and writing: EACCES is 257 for a read and 513
// for a write. Values not listed fall to the unknown error of the given access.
std::int64_t cocoaCode(int osError, Access access) {
  switch (osError) {
    case ENOENT:
    case ENOTDIR:
      return NSFileNoSuchFileError;
    case EACCES:
    case EPERM:
      return access == Access::Read ? NSFileReadNoPermissionError : NSFileWriteNoPermissionError;
    case EEXIST:
      return NSFileWriteFileExistsError;
    case ENOSPC:
    case EDQUOT:
      return NSFileWriteOutOfSpaceError;
    case EROFS:
      return NSFileWriteVolumeReadOnlyError;
    default:
      return access == Access::Read ? NSFileReadUnknownError : NSFileWriteUnknownError;
  }
}

// Stores the error for `osError` when the caller asked for one; always returns false so a
// failure path reads `return fail(...)`.
bool fail(NSErrorPtr* error, int osError, Access access, const std::string& what,
          const std::string& path) {
  if (error) {
    *error = NSError::make(NSCocoaErrorDomain, cocoaCode(osError, access),
                           std::generic_category().message(osError), what + " \"" + path + "\"");
  }
  return false;
}

// write may take fewer bytes than asked, so the loop goes on from the count so far. A call
// interrupted by a signal is repeated; after another failure errno is left for the caller to
// report.
bool writeAll(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

NSFileManager& NSFileManager::defaultManager() {
  static NSFileManager manager;
  return manager;
}

void NSFileManager::setHomeDirectory(const std::string& path) {
  std::error_code ignored;
  // Made absolute now, so that a later change of the current directory cannot move the home.
  const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  std::lock_guard lock(homeMutex);
  home = absolute.lexically_normal().string();
}

void NSFileManager::resetHomeDirectory() {
  std::lock_guard lock(homeMutex);
  home.reset();
}

std::optional<std::string> NSFileManager::homeDirectory() {
  std::lock_guard lock(homeMutex);
  return home;
}

// The folder is made at each call, so one deleted in the meantime comes back. A failure to create
// it is not reported here: the URL is returned anyway and the later file operation fails.
NSURL NSFileManager::directoryUnderHome(const char* relative) const {
  const auto root = homeDirectory();
  if (!root) {
    std::fprintf(stderr,
                 "NSFileManager: no application home directory; call "
                 "NSFileManager::setHomeDirectory at start\n");
    std::abort();
  }
  const std::string path = (std::filesystem::path(*root) / relative).string();
  createDirectoryAtPath(path, true, nullptr);
  return NSURL::fileURLWithPath(path);
}

NSURL NSFileManager::cachesDirectory() const {
  return directoryUnderHome("Library/Caches");
}

NSURL NSFileManager::documentsDirectory() const {
  return directoryUnderHome("Documents");
}

bool NSFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  if (isDirectory) *isDirectory = S_ISDIR(info.st_mode);
  return true;
}

bool NSFileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                          NSErrorPtr* error) const {
  const std::string what = "Could not create the folder";
  if (!withIntermediateDirectories) {
    if (::mkdir(path.c_str(), 0755) != 0) return fail(error, errno, Access::Write, what, path);
    return true;
  }
  // The result is judged by what is at the path afterwards, not by the return value, so a folder
  // that already existed, or that another process made at the same moment, counts as success.
  std::error_code code;
  std::filesystem::create_directories(path, code);
  bool isDirectory = false;
  if (fileExistsAtPath(path, &isDirectory)) {
    // Something other than a folder in the way is "exists", whatever the OS said.
    return isDirectory || fail(error, EEXIST, Access::Write, what, path);
  }
  return fail(error, code ? code.value() : ENOENT, Access::Write, what, path);
}

bool NSFileManager::writeData(const std::string& bytes, const std::string& path,
                              NSErrorPtr* error) const {
  const std::string what = "Could not write the file";
  const std::filesystem::path target(path);
  // For "/a/b.txt" the pattern is "/a/.b.txt.XXXXXX". The temporary file has to be in the target's
  // own folder because rename cannot cross file systems.
  std::string pattern =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkstemp overwrites the X characters in place, so it needs a writable, null-terminated buffer.
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');

  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return fail(error, errno, Access::Write, what, path);
  // mkstemp creates the file readable by its owner alone, hence the change to 0644. fsync comes
  // before the rename so that the new name does not reach the disk ahead of the bytes.
  const bool written = writeAll(fd, bytes) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  // Saved at once, because close may overwrite errno.
  const int writeError = errno;
  const bool closed = ::close(fd) == 0;
  const int closeError = errno;
  if (!written || !closed || ::rename(temporary.data(), path.c_str()) != 0) {
    // The earliest failing step supplies the error: write, then close, then rename. This has to be
    // read before unlink, which can change errno.
    const int osError = !written ? writeError : !closed ? closeError : errno;
    ::unlink(temporary.data());
    return fail(error, osError, Access::Write, what, path);
  }
  return true;
}

std::optional<std::string> NSFileManager::contentsAtPath(const std::string& path) const {
  // Non-blocking so that a FIFO in the way is refused instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> contents;
  // The check is made on the open descriptor, so it describes the very file that is read even if
  // the path is replaced meanwhile.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    contents.emplace();
    char buffer[64 * 1024];
    while (true) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        // A read error drops the bytes gathered so far; an empty file, by contrast, gives an empty
        // string and not an absent value.
        contents.reset();
        break;
      }
      contents->append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return contents;
}

bool NSFileManager::removeItemAtPath(const std::string& path, NSErrorPtr* error) const {
  const std::string what = "Could not remove";
  struct stat info {};
  // remove_all treats a missing path as success, so this check is what reports it. lstat does not
  // follow links, which lets a link with a missing target be removed.
  if (::lstat(path.c_str(), &info) != 0) return fail(error, errno, Access::Write, what, path);
  std::error_code code;
  std::filesystem::remove_all(path, code);
  if (code) return fail(error, code.value(), Access::Write, what, path);
  return true;
}
