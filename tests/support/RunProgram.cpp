/*
 * Starts child programs with posix_spawnp and reduces how they end to one int: the exit status, or
 * -1 for a failed start, a failed wait, a death by signal or a passed bound. The public functions
 * differ only in what they hand to one shared helper: file actions for the child's output, a time
 * bound, or fixed ffmpeg options in front of the arguments. Without a bound the helper blocks
 * until the child ends.
 */
#include "tests/support/RunProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <optional>
#include <thread>

extern char** environ;

namespace {

int spawnAndWait(const std::vector<std::string>& arguments,
                 const posix_spawn_file_actions_t* actions,
                 std::optional<std::chrono::seconds> bound = std::nullopt) {
  if (arguments.empty()) return -1;
  std::vector<char*> argv;
  // The pointers borrow the strings' own storage, so `arguments` must stay unchanged until the
  // spawn call returns.
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  // A failure comes back as a nonzero error number, and then there is no child to wait for.
  if (posix_spawnp(&child, argv[0], actions, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (bound) {
    // Polled: a child that outlives the bound is killed and reaped.
    const auto deadline = std::chrono::steady_clock::now() + *bound;
    for (;;) {
      const pid_t done = waitpid(child, &status, WNOHANG);
      if (done == child) break;
      if (done < 0) return -1;
      // Looked at only after waitpid found the child still running, so one that has already ended
      // keeps its own status even past the deadline.
      if (std::chrono::steady_clock::now() > deadline) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments) {
  return spawnAndWait(arguments, nullptr);
}

int runProgramInto(const std::vector<std::string>& arguments, const std::string& outputPath,
                   bool withErrors, std::chrono::seconds bound) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // File actions run in the order they are added: descriptor 1 is already the file when 2 becomes
  // its copy. Both then share one file offset, so neither stream overwrites the other.
  if (withErrors) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int status = spawnAndWait(arguments, &actions, bound);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

int runFfmpeg(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"ffmpeg", "-nostdin", "-y", "-v", "error"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runProgram(command);
}
