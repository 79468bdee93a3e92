/*
 * Starts a dbus-daemon, waits for the launching process to exit, and reads the bus address and
 * process id from its output. Either the address and id are set or the problem text is.
 */
#include "tests/support/PrivateSessionBus.h"

#include <glib.h>
#include <signal.h>

#include <sstream>

PrivateSessionBus::PrivateSessionBus() {
  // The daemon forks into the background and prints its address and process id.
  gchar* argv[] = {const_cast<gchar*>("dbus-daemon"),   const_cast<gchar*>("--session"),
                   const_cast<gchar*>("--fork"),        const_cast<gchar*>("--print-address=1"),
                   const_cast<gchar*>("--print-pid=1"), nullptr};
  gchar* output = nullptr;
  gchar* errors = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const gboolean ran = g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                    &output, &errors, &status, &error);
  if (!ran) {
    problem_ = std::string("dbus-daemon did not start: ") + error->message;
    g_error_free(error);
    return;
  }
  std::istringstream lines(output != nullptr ? output : "");
  std::string address;
  long pid = -1;
  // The address is on the first line and the process id on the second.
  std::getline(lines, address);
  lines >> pid;
  if (!g_spawn_check_wait_status(status, nullptr) || address.empty() || pid <= 0) {
    problem_ = std::string("dbus-daemon failed: ") + (errors != nullptr ? errors : "");
  } else {
    address_ = address;
    pid_ = static_cast<pid_t>(pid);
  }
  g_free(output);
  g_free(errors);
}

PrivateSessionBus::~PrivateSessionBus() {
  // The id stays -1 after a failed start, and kill with -1 would signal every process the user may
  // signal.
  if (pid_ > 0) kill(pid_, SIGTERM);
}
