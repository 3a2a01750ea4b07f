/*
 * Lists the styles found in the styles folder, shows and changes which folder that is, and opens a
 * page for a style. load() fills `styles_` and `house_`, from samples in preview and from the
 * folder otherwise, and the getters format what it left there. `setting_` is the copy of the
 * folder setting the pane last saw; the watcher compares it with the stored one and reloads on a
 * difference. open() gives each page its own draft, and the page's `wrote` signal leads back to
 * load().
 */
#include "app/rooms/styles/StylesPane.hpp"

#include "app/kit/FileReveal.hpp"
#include "app/models/StyleSamples.hpp"
#include "app/pieces/SettingsPages.hpp"
#include "app/rooms/styles/StyleDraft.hpp"
#include "app/rooms/styles/StylePage.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "core/support/KorvessanPaths.hpp"

#include <QDir>

#include <algorithm>

#include <system_error>

namespace fs = std::filesystem;

namespace korvessan {

namespace StylesPaneText {

// No house style and one without rules both count as 0 and give the invitation. One rule reads "1
// rule", three read "3 rules".
std::string houseDetail(const std::optional<Style>& house) {
  const size_t n = house ? house->rules().size() : 0;
  if (n == 0) return "Rules every film follows. Keep one from an answer in the Cut room, or write one here.";
  return std::to_string(n) + " rule" + (n == 1 ? "" : "s") +
         " every film follows. A film’s style wins where it says otherwise.";
}

std::string styleDetail(const Style& style) {
  std::string out = style.summary;
  if (std::string holds = StyleDraft::holds(style); !holds.empty()) {
    if (!out.empty()) out += "\n";
    out += holds;
  }
  return out;
}

// With home /home/a, "~/Films" becomes /home/a/Films. The slash is cut off along with the "~",
// because joining a path that starts with one would replace `home` altogether. A form such as
// "~b/Films" is taken literally.
fs::path expanded(const std::string& setting, const fs::path& home) {
  if (setting.empty()) return LibraryFolders::korvessanFolder() / "Styles";
  if (setting == "~") return home;
  if (setting.starts_with("~/")) return home / setting.substr(2);
  return fs::path(setting);
}

std::string shown(const fs::path& path, const fs::path& home) {
  const std::string p = path.string();
  std::string h = home.string();
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  if (p == h) return "~";
  // The slash after `h` keeps a neighbour out: with home /home/a, /home/a/Films shows as "~/Films"
  // but /home/ab stays whole. A home of "/" shortens nothing but itself.
  if (!h.empty() && h != "/" && p.starts_with(h + "/")) return "~" + p.substr(h.size());
  return p;
}

}  // namespace StylesPaneText

StylesPaneModel::StylesPaneModel(QObject* parent) : QObject(parent) {
  // Read before the watcher is connected, so the first event has a real value to compare with.
  setting_ = settingText();
  // The setting may change from the folder panel or another process.
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    if (preview_) return;
    std::string now = settingText();
    // The watcher reports changes anywhere in the settings folder, and most needn't concern this
    // setting.
    if (now == setting_) return;
    setting_ = std::move(now);
    load();
  });
  watchSetting();
}

std::string StylesPaneModel::settingText() const {
  try {
    return SharedSettings::defaults()->text("stylesFolder").value_or("");
  } catch (const std::exception&) {
    // An unreadable setting counts as an unset one, which expanded() turns into the default
    // folder.
    return "";
  }
}

void StylesPaneModel::watchSetting() {
  const QString folder = QString::fromStdString(SharedSettings::folder().string());
  // A folder that doesn't exist yet can't be watched, so load() calls this again each time outside
  // preview. The check against the watched list avoids adding it twice.
  if (QDir(folder).exists() && !watcher_.directories().contains(folder)) watcher_.addPath(folder);
}

void StylesPaneModel::setPreview(bool preview) {
  if (preview_ == preview) return;
  preview_ = preview;
  Q_EMIT previewChanged();
  // The shown folder depends on `preview_`. The styles themselves stay as they were until load()
  // runs.
  Q_EMIT changed();
}

QString StylesPaneModel::houseDetail() const {
  return QString::fromStdString(StylesPaneText::houseDetail(house_));
}

QVariantList StylesPaneModel::styles() const {
  QVariantList out;
  for (const Style& style : styles_)
    out.push_back(QVariantMap{{"id", QString::fromStdString(style.id)},
                              {"name", QString::fromStdString(style.name)},
                              {"detail", QString::fromStdString(StylesPaneText::styleDetail(style))}});
  return out;
}

QString StylesPaneModel::folderFull() const {
  return QString::fromStdString(StylesPaneText::expanded(setting_, KorvessanPaths::home()).string());
}

QString StylesPaneModel::folderShown() const {
  if (preview_) return QString::fromUtf8(StylesPaneText::previewFolder.data(), StylesPaneText::previewFolder.size());
  const fs::path home = KorvessanPaths::home();
  return QString::fromStdString(StylesPaneText::shown(StylesPaneText::expanded(setting_, home), home));
}

QUrl StylesPaneModel::folderUrl() const {
  return QUrl::fromLocalFile(folderFull());
}

void StylesPaneModel::load() {
  if (preview_) {
    styles_ = StyleSamples::styles();
    house_ = StyleSamples::house();
  } else {
    // Taken over here as well, so that after choose() the watcher's event finds no difference and
    // doesn't load a second time.
    setting_ = settingText();
    const fs::path folder = LibraryFolders::stylesFolder();
    try {
      styles_ = StyleLibrary::list(folder);
    } catch (const std::exception&) {
      styles_.clear();  // a folder that can't be listed holds no styles here
    }
    // Separate from the list's try, so a failure in one leaves the other's result standing.
    try {
      house_ = StyleLibrary::house(folder);
    } catch (const std::exception&) {
      house_.reset();
    }
    watchSetting();
  }
  Q_EMIT changed();
}

void StylesPaneModel::open(QObject* pagesObject, const QString& id) {
  auto* pages = qobject_cast<SettingsPages*>(pagesObject);
  if (!pages) return;
  StyleDraft draft;
  if (id.isEmpty()) {
    draft = StyleDraft::makeNew();
  } else if (id == QLatin1String(StyleLibrary::houseID.data())) {
    // Without a loaded house style there is nothing to make a draft from, so no page opens.
    if (!house_) return;
    draft = StyleDraft::of(*house_);
  } else {
    auto found = std::find_if(styles_.begin(), styles_.end(), [&](const Style& s) { return s.id == id.toStdString(); });
    if (found == styles_.end()) return;
    draft = StyleDraft::of(*found);
  }
  // The page saves into this folder, so it has to match where the drafts came from.
  const fs::path folder = preview_ ? StyleSamples::folder() : LibraryFolders::stylesFolder();
  // Held by shared_ptr and given no QObject parent, as a parent would delete it too. The draft is
  // the page's own, so a reload of `styles_` doesn't disturb it.
  auto model = std::make_shared<StylePageModel>(std::move(draft), folder, preview_);
  // Coming back to the pane shows what the page wrote.
  connect(model.get(), &StylePageModel::wrote, this, &StylesPaneModel::load);
  SettingsPage page{QStringLiteral("style:") + QString::fromStdString(model->draft().id), model->title(),
                    SettingsPlace::StylePage, model};
  pages->open(std::move(page));
}

void StylesPaneModel::choose(const QUrl& folder) {
  // A URL that isn't a local file has no path to store.
  if (preview_ || !folder.isLocalFile()) return;
  try {
    SharedSettings::defaults()->set("stylesFolder", folder.toLocalFile().toStdString());
  } catch (const std::exception&) {
    return;  // the setting stays; the pane shows what it holds
  }
  load();
}

void StylesPaneModel::revealFolder() {
  if (preview_) return;
  const fs::path folder = LibraryFolders::stylesFolder();
  std::error_code ignored;
  // A failure isn't thrown; the file manager is asked to show the folder either way.
  fs::create_directories(folder, ignored);
  revealInFileManager({QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString().toStdString()});
}

}  // namespace korvessan
