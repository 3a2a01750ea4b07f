// The start of the application as a loaded machine may run it: the session
// bus is decided on a thread of its own, and the window's thread is slow to
// reach the application object.
//   bus_first_start   prints each line Qt says, then "answered" or
//       "no bus" as the session bus was decided
#include "app/kit/DesktopBus.hpp"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

void said(QtMsgType, const QMessageLogContext&, const QString& message) {
  std::printf("qt: %s\n", qPrintable(message));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(said);
  korvessan::DesktopBus::decideSession(std::chrono::seconds(2));
  // Held as the window's thread can be on a busy machine, while the
  // deciding thread asks Qt's library for the session's connection.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  QCoreApplication application(argc, argv);
  std::puts(korvessan::DesktopBus::settleSession() ? "answered" : "no bus");
  return 0;
}
