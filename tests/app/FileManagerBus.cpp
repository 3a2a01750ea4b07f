/*
 * Runs a private dbus-daemon as a child process and puts a fake file manager on it. `start` writes
 * the daemon's configuration, launches it and reads the address and process id it prints; `serve`
 * connects to that address, so `start` has to come first. `serve` and `unserve` share no object,
 * only the connection's name, by which Qt finds it again.
 */
#include "app/FileManagerBus.hpp"

#include "support/TestFolder.hpp"

#include <sys/types.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace korvessan::testing {

namespace {

FILE* daemon = nullptr;
pid_t daemonPid = 0;
std::string busAddress;
std::unique_ptr<TestFolder> busFolder;
const QString serverName = QStringLiteral("file-manager");

// Registered for both ways of ending; a second call finds a null `daemon` and no folder and does
// nothing.
void stopBus() {
  if (daemon) {
    // pclose waits for the child to end, and the daemon runs until it is signalled, so the signal
    // goes first.
    if (daemonPid > 0) ::kill(daemonPid, SIGTERM);
    ::pclose(daemon);
  }
  daemon = nullptr;
  busFolder.reset();
}

}  // namespace

void FileManagerBus::start() {
  // The folder marks the start as made, even when the daemon failed, so a failed start is not
  // tried again.
  if (busFolder) return;
  // The test programs end by quick_exit, which runs no atexit handlers.
  std::atexit(stopBus);
  std::at_quick_exit(stopBus);
  busFolder = std::make_unique<TestFolder>();
  const std::filesystem::path config = busFolder->path() / "session.conf";
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n  <type>session</type>\n"
                           "  <listen>unix:dir="
                        << busFolder->path().string()
                        << "</listen>\n  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
  // exec and --nofork keep the daemon as the very process pclose waits for.
  const std::string command =
      "exec dbus-daemon --config-file='" + config.string() + "' --nofork --print-address=1 --print-pid=1";
  daemon = ::popen(command.c_str(), "r");
  char line[512] = {};
  // The address is read before the process id, one line each; the newline fgets keeps is cut off
  // the address.
  if (daemon && std::fgets(line, sizeof line, daemon)) busAddress = std::string(line, std::strlen(line) - 1);
  if (daemon && std::fgets(line, sizeof line, daemon)) daemonPid = pid_t(std::atol(line));
}

const std::string& FileManagerBus::address() {
  return busAddress;
}

bool FileManagerBus::serve(FakeFileManager& manager) {
  auto server = QDBusConnection::connectToBus(QString::fromStdString(busAddress), serverName);
  return server.registerService("org.freedesktop.FileManager1") &&
         server.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots);
}

void FileManagerBus::unserve() {
  // Only a case that served has the connection.
  auto server = QDBusConnection(serverName);
  if (!server.isConnected()) return;
  server.unregisterObject("/org/freedesktop/FileManager1");
  server.unregisterService("org.freedesktop.FileManager1");
  QDBusConnection::disconnectFromBus(serverName);
}

}  // namespace korvessan::testing
