/*
 * Runs the crash-report steps of a launch: it starts the client if reports are on, then after a
 * short delay reads the recent crash files on a pool thread. The result returns to the main
 * thread, where the director may be asked, and a yes sends the files from the pool again. The work
 * outside this class goes through the functions in Services, and the pool jobs hold only copies
 * and a QPointer, so the object may go while they run.
 */
#include "app/shell/CrashReportsLaunch.hpp"

#include "app/models/PlatformServices.hpp"
#include "core/support/KorvessanLog.hpp"
#include "reports/Reports.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace korvessan {

CrashReportsLaunch::Services CrashReportsLaunch::Services::standard(PlatformServices* platform) {
  Services s;
  s.allowedHere = [] { return Reports::allowedHere(); };
  s.startClient = [](const std::string& process) { Reports::start(process); };
  s.send = [](const std::vector<CrashReporting::CrashFile>& files) { Reports::send(files); };
  s.folder = CrashReporting::diagnosticReports();
  s.platform = platform;
  s.clock = ShellClock::system();
  s.now = [] { return std::chrono::system_clock::now(); };
  return s;
}

CrashReportsLaunch::CrashReportsLaunch(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

void CrashReportsLaunch::start() {
  // Where reports aren't allowed, neither the client nor the look at old files starts, and
  // `looked` is not emitted.
  if (!services_.allowedHere()) return;
  if (CrashReporting::sends()) services_.startClient("app");
  // Scheduled with reports off too, since that is the case in which the director can be asked.
  services_.clock->after(2, this, [this] { lookAtLastRun(); });
}

void CrashReportsLaunch::lookAtLastRun() {
  // With nothing handled yet, the look goes back seven days: 7 × 86,400 = 604,800 seconds.
  const Date since = CrashReporting::handledThrough().value_or(services_.now() - std::chrono::seconds(604'800));
  QPointer<CrashReportsLaunch> self(this);
  const auto folder = services_.folder;
  const auto send = services_.send;
  QThreadPool::globalInstance()->start([self, since, folder, send] {
    auto files = CrashReporting::crashFiles(since, folder);
    std::vector<CrashReporting::CrashFile> asked;
    // The mark is set from the last file, so the list has to come in date order, oldest first. An
    // empty list leaves the old mark standing.
    if (!files.empty()) {
      // The next launch looks only at later files, whatever happens now.
      CrashReporting::setHandledThrough(files.back().date);
      // With reports on, files of Korvessan itself are left out, and `send` is called even if that
      // leaves none. With reports off, only a crash of the application leads to a question; one of
      // a started program alone does not.
      if (CrashReporting::sends()) {
        std::vector<CrashReporting::CrashFile> started;
        for (const auto& f : files)
          if (!f.isKorvessan()) started.push_back(f);
        send(started);
      } else {
        for (const auto& f : files)
          if (f.isApp()) asked.push_back(f);
      }
    }
    // Posted to the application object, which doesn't depend on this one still being there.
    // `looked` follows once `ask` has returned, so after the director's answer.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, asked] {
          if (!self) return;
          if (!asked.empty()) self->ask(asked);
          Q_EMIT self->looked();
        },
        Qt::QueuedConnection);
  });
}

void CrashReportsLaunch::ask(std::vector<CrashReporting::CrashFile> files) {
  // Without a platform there is no question, and the files still count as handled.
  if (!services_.platform) return;
  AlertRequest alert;
  alert.message = "Korvessan closed unexpectedly.";
  alert.informative =
      "Send a report of what happened to Korvessan’s developer, and turn on reports for next time? A report has "
      "what Korvessan was doing and its error messages, with your name taken out of file paths. It never has your "
      "footage. You can turn reports off in Settings › General.";
  alert.buttons = {"Send Report", "Not Now"};
  // Button 0 is "Send Report"; any other answer leaves reports off and sends nothing.
  if (services_.platform->alert(alert) != 0) return;
  // Stored as well as acted on: the next launch finds reports on and starts the client by itself.
  CrashReporting::setSends(true);
  services_.startClient("app");
  KorvessanLog::info("Crash reports turned on", "app");
  const auto send = services_.send;
  QPointer<CrashReportsLaunch> self(this);
  QThreadPool::globalInstance()->start([send, files, self] {
    send(files);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self] {
          if (self) Q_EMIT self->reportsSent();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace korvessan
