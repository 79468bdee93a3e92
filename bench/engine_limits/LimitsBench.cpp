// The limits the player keeps against hostile input, on the real engine in a release build:
// each benchmark prints its figures against their targets (see docs/reliability.md). The
// figures depend on what else the machine runs: the load average is printed with them.
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench/engine_limits/ConnectionHolder.h"
#include "bench/engine_limits/LimitsBenchSupport.h"
#include "bench/engine_limits/LimitsMedia.h"

namespace {
ConnectionHolder* gHolder = nullptr;
}  // namespace

ConnectionHolder& connectionHolder() {
  return *gHolder;
}

int main(int argc, char** argv) {
  // Forked first, while this process has no other thread.
  ConnectionHolder holder;
  gHolder = &holder;
  limitsMedia();
  if (!runBenchmarks(argc, argv)) return 1;
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) {
    std::printf("load average: %.2f %.2f %.2f (%u processors)\n", load[0], load[1], load[2],
                std::thread::hardware_concurrency());
  }
  std::printf("| figure | measured | target | |\n|---|---|---|---|\n");
  for (const auto& figure : limitFigures()) {
    std::printf("| %s | %s | %s | %s |\n", figure.what.c_str(), figure.value.c_str(),
                figure.target.c_str(), figure.met ? "met" : "MISSED");
  }
  return 0;
}
