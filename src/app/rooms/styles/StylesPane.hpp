#pragma once

// The Styles settings pane: the house style every film follows, the
// director's own styles, and where the styles folder lives. Opening a style
// pushes its page onto the settings page stack.

#include "core/styles/Style.hpp"

#include <QFileSystemWatcher>
#include <QObject>
#include <QUrl>
#include <QVariant>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

namespace StylesPaneText {

// "2 rules every film follows. …", or the invitation with no rules or no
// house style loaded.
std::string houseDetail(const std::optional<Style>& house);
// The style's summary over its holds line, whichever is empty left out.
std::string styleDetail(const Style& style);
// The folder the "stylesFolder" setting names: the default when it is
// empty, a leading "~" expanded to `home`.
std::filesystem::path expanded(const std::string& setting, const std::filesystem::path& home);
// A path as the pane shows it, "~" standing for `home`.
std::string shown(const std::filesystem::path& path, const std::filesystem::path& home);
// The path the preview shows.
inline constexpr std::string_view previewFolder = "~/Videos/Korvessan/Styles";

}  // namespace StylesPaneText

class StylesPaneModel : public QObject {
  Q_OBJECT
  // Samples in place of the styles folder; nothing is chosen, shown or written.
  Q_PROPERTY(bool preview READ preview WRITE setPreview NOTIFY previewChanged)
  Q_PROPERTY(bool houseLoaded READ houseLoaded NOTIFY changed)
  Q_PROPERTY(QString houseDetail READ houseDetail NOTIFY changed)
  // [{id, name, detail}] in the folder's order.
  Q_PROPERTY(QVariantList styles READ styles NOTIFY changed)
  Q_PROPERTY(QString folderShown READ folderShown NOTIFY changed)
  Q_PROPERTY(QString folderFull READ folderFull NOTIFY changed)
  Q_PROPERTY(QUrl folderUrl READ folderUrl NOTIFY changed)

public:
  explicit StylesPaneModel(QObject* parent = nullptr);

  bool preview() const { return preview_; }
  void setPreview(bool preview);
  bool houseLoaded() const { return house_.has_value(); }
  QString houseDetail() const;
  QVariantList styles() const;
  QString folderShown() const;
  QString folderFull() const;
  QUrl folderUrl() const;
  const std::vector<Style>& loaded() const { return styles_; }

  // Reads the samples in preview, else the styles folder.
  Q_INVOKABLE void load();
  // Pushes the page of the house style ("house"), a style (its id) or a new
  // style ("") onto `pages`; nothing without a stack or before the house
  // style is loaded.
  Q_INVOKABLE void open(QObject* pages, const QString& id);
  // The folder the director picked becomes the setting; the pane reloads.
  Q_INVOKABLE void choose(const QUrl& folder);
  // Makes the styles folder when missing and shows it in the file manager.
  Q_INVOKABLE void revealFolder();

Q_SIGNALS:
  void changed();
  void previewChanged();

private:
  bool preview_ = false;
  std::optional<Style> house_;
  std::vector<Style> styles_;
  std::string setting_;
  QFileSystemWatcher watcher_;
  std::string settingText() const;
  void watchSetting();
};

}  // namespace korvessan
