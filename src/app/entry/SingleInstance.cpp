#include "app/entry/SingleInstance.hpp"

#include "core/support/KorvessanPaths.hpp"

#include <QDataStream>
#include <QLocalSocket>

#include <unistd.h>

namespace korvessan {

namespace {
constexpr int handOverWaitMs = 3000;
}

std::filesystem::path SingleInstance::socketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::filesystem::path(runtime) / "korvessan-app";
  return KorvessanPaths::temporaryFolder() / ("korvessan-app-" + std::to_string(::getuid()));
}

bool SingleInstance::handOver(const QStringList& arguments) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(socketPath().string()));
  if (!socket.waitForConnected(handOverWaitMs)) return false;
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << arguments;
  socket.write(bytes);
  if (!socket.waitForBytesWritten(handOverWaitMs)) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(handOverWaitMs);
  return true;
}

bool SingleInstance::listen() {
  auto name = QString::fromStdString(socketPath().string());
  // Only the owner may connect.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(name)) {
    QLocalServer::removeServer(name);
    if (!server_.listen(name)) return false;
  }
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      auto finish = [this, socket] {
        QByteArray bytes = socket->readAll();
        socket->deleteLater();
        QDataStream in(bytes);
        QStringList arguments;
        in >> arguments;
        if (in.status() == QDataStream::Ok) Q_EMIT argumentsArrived(arguments);
      };
      // A short hand-over may be over before we see the connection.
      if (socket->state() == QLocalSocket::UnconnectedState)
        finish();
      else
        connect(socket, &QLocalSocket::disconnected, this, finish);
    }
  });
  return true;
}

std::optional<std::string> SingleInstance::firstFilm(const std::vector<std::string>& arguments) {
  for (const auto& a : arguments) {
    std::string trimmed = a;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    if (std::filesystem::path(trimmed).extension() == ".korvessan") return a;
  }
  return std::nullopt;
}

}  // namespace korvessan
