#include <optional>

#include "host/AppDelegate.h"
#include "platform/UIKit/UIApplicationMain.h"

int main(int argc, char* argv[]) {
  int status = 0;
  { status = UIApplicationMain(argc, argv, std::nullopt, "AppDelegate"); }
  return status;
}
