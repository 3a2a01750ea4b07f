#pragma once

// One application per user: the first one listens on a local socket in the
// runtime folder, and a later one hands its arguments over and ends.

#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class SingleInstance : public QObject {
  Q_OBJECT
public:
  // $XDG_RUNTIME_DIR/korvessan-app, else the temporary folder with the user id.
  static std::filesystem::path socketPath();

  // Sends the arguments to a running instance; false when none answers.
  static bool handOver(const QStringList& arguments);

  // Listens, replacing a socket no one answers on any more.
  bool listen();

  // The first argument whose extension is exactly ".korvessan".
  static std::optional<std::string> firstFilm(const std::vector<std::string>& arguments);

Q_SIGNALS:
  void argumentsArrived(const QStringList& arguments);

private:
  QLocalServer server_;
};

}  // namespace korvessan
