/*
 * Reads and writes the looks folder and the log conversion switch in the shared settings. The
 * getters ask the settings on each read, so no copy here can go stale. A change is signalled only
 * after it was stored. In preview the path shown is fixed, and changing or revealing anything does
 * nothing.
 */
#include "app/rooms/looks/FootageColorState.hpp"

#include "app/kit/FileReveal.hpp"
#include "core/assets/Looks.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/KorvessanPaths.hpp"

#include <QProcess>

namespace korvessan {

namespace fs = std::filesystem;

QString FootageColorState::expanded() const {
  return QString::fromStdString(LookSetting::looksFolder().string());
}

QString FootageColorState::shownPath() const {
  if (preview_) return QString::fromLatin1(previewPath);
  // Both paths are normalised and the home loses its trailing slashes, so "/home/ann/" still
  // matches. The character after the home must be a slash, which keeps /home/anna from being
  // shortened.
  const std::string path = LookSetting::looksFolder().lexically_normal().string();
  std::string home = KorvessanPaths::home().lexically_normal().string();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (path == home) return QStringLiteral("~");
  if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/')
    return QString::fromStdString("~" + path.substr(home.size()));
  return QString::fromStdString(path);
}

bool FootageColorState::convertLog() const {
  return LookSetting::convertLogFootage();
}

void FootageColorState::setConvertLog(bool on) {
  // Setting the value already in force stores nothing and sends no signal.
  if (preview_ || on == convertLog()) return;
  try {
    SharedSettings::defaults()->set(LookSetting::convertLogKey, on);
  } catch (const std::exception&) {
    return;  // the switch shows what is stored
  }
  Q_EMIT changed();
}

void FootageColorState::choose(const QUrl& folder) {
  if (preview_ || !folder.isLocalFile() || folder.toLocalFile().isEmpty()) return;
  try {
    SharedSettings::defaults()->set(LookSetting::looksFolderKey, folder.toLocalFile().toStdString());
  } catch (const std::exception&) {
    return;
  }
  // Making the folder has its own try, so a failure here doesn't skip the signal for a choice that
  // is already stored.
  try {
    LookSetting::ensureLooksFolder();
  } catch (const std::exception&) {
    // The choice stays; the folder is made when it is next needed.
  }
  Q_EMIT changed();
}

void FootageColorState::reveal() {
  if (preview_) return;
  fs::path folder;
  try {
    // The folder is made first when missing, so there is something to show; if that fails, nothing
    // opens.
    folder = LookSetting::ensureLooksFolder();
  } catch (const std::exception&) {
    return;
  }
  const QString uri = QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString();
  // When the file manager can't be asked to reveal the folder, xdg-open opens it instead, given
  // the plain path and not the URI.
  if (revealInFileManager({uri.toStdString()})) return;
  QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(folder.string())});
}

}  // namespace korvessan
