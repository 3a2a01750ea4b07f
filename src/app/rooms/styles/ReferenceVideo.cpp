/*
 * Judges a reference by its text alone, as a link by its host and otherwise as a file name by its
 * extension, without opening anything.
 */
#include "app/rooms/styles/ReferenceVideo.hpp"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace korvessan::ReferenceVideo {

bool isVideo(std::string_view text) {
  const QString whole = QString::fromUtf8(text.data(), qsizetype(text.size()));
  // A text with a scheme is decided here and never reaches the extension test, so a link to an mp4
  // on an unlisted site is refused.
  if (text.find("://") != std::string_view::npos) {
    const QUrl url(whole, QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty()) return false;
    static const char* const sites[] = {"youtube.com",   "youtu.be", "vimeo.com", "tiktok.com",
                                        "instagram.com", "loom.com", "x.com",     "twitter.com"};
    for (const char* site : sites) {
      const QString s = QString::fromLatin1(site);
      // The added dot admits subdomains such as m.youtube.com but not notyoutube.com.
      if (host == s || host.endsWith("." + s)) return true;
    }
    return false;
  }
  // The type the desktop's catalogue gives the extension alone.
  const QString suffix = QFileInfo(whole).suffix();
  if (suffix.isEmpty()) return false;
  static const QMimeDatabase types;
  const QMimeType type = types.mimeTypeForFile("x." + suffix, QMimeDatabase::MatchExtension);
  return type.isValid() && !type.isDefault() && type.name().startsWith("video/");
}

}  // namespace korvessan::ReferenceVideo
