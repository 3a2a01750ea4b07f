/*
 * Matches the brief's style id against a list of loaded styles and derives the picker's texts from
 * the result. The list is read again when the film changes, when its style runs change state, and
 * after the folder's newer version was asked for; each reading ends in the changed signal, which
 * makes QML evaluate the texts anew. The film also stores its own copy of the style, and comparing
 * that with the folder's version decides whether an update is offered.
 */
#include "app/rooms/styles/BriefStylePicker.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/SettingsLink.hpp"
#include "app/models/StyleSamples.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan {

namespace BriefStyle {

// The ids must agree first, so a copy of another style is never compared by date. With the copy at
// 100.0, a folder version at 100.8 is not offered and one at 102.0 is; an older one gives a
// negative difference and is not offered either.
bool offersNewer(const Style& current, const std::optional<Style>& copy, const std::optional<std::string>& bound) {
  return copy && bound && *bound == copy->id && current.updatedAt - copy->updatedAt > 1;
}

}  // namespace BriefStyle

QObject* BriefStylePickerModel::film() const {
  return film_.data();
}

void BriefStylePickerModel::setFilm(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  // The old film's connections go before the pointer changes, or its signals would still reach
  // this picker and be answered with the new film's runs.
  for (const auto& link : links_) disconnect(link);
  links_.clear();
  film_ = model;
  if (film_) {
    links_.push_back(connect(&film_->layers(), &FilmLayers::learningChanged, this, &BriefStylePickerModel::changed));
    // A style the editor has just made shows up: read again whenever the
    // states of the film's style runs change.
    links_.push_back(connect(&film_->runsLink(), &FilmRunsLink::editorRunsChanged, this, [this] {
      std::vector<int> states;
      for (const EditorRun& run : film_->runs().runs())
        if (run.job == EditorJob::style) states.push_back(int(run.state));
      // The signal also arrives for changes that leave the style runs alone; comparing their
      // states in order spares reading the styles again for those.
      if (states == styleRuns_) return;
      styleRuns_ = std::move(states);
      reload();
    }));
    for (const EditorRun& run : film_->runs().runs())
      if (run.job == EditorJob::style) styleRuns_.push_back(int(run.state));
  }
  // Runs without a film too, listing the styles folder, and sends the changed signal for the whole
  // setter.
  reload();
}

void BriefStylePickerModel::setStyle(const QString& id) {
  std::optional<std::string> value;
  // An empty id is stored as no value, so "" and none compare equal and the texts need to test
  // only for absence.
  if (!id.isEmpty()) value = id.toStdString();
  if (value == style_) return;
  style_ = std::move(value);
  Q_EMIT changed();
}

void BriefStylePickerModel::reload() {
  if (film_ && film_->isPreview())
    styles_ = StyleSamples::styles();
  else
    styles_ = StyleLibrary::list(LibraryFolders::stylesFolder());
  Q_EMIT changed();
}

// Gives nothing both when no style is chosen and when the chosen id isn't in the list; title and
// subtitle look at style_ to tell the two apart.
std::optional<Style> BriefStylePickerModel::current() const {
  if (!style_) return std::nullopt;
  for (const Style& s : styles_)
    if (s.id == *style_) return s;
  return std::nullopt;
}

QString BriefStylePickerModel::title() const {
  if (auto c = current()) return q(c->name);
  return style_ ? q(*style_) : QStringLiteral("None");
}

QString BriefStylePickerModel::subtitle() const {
  if (auto c = current()) return q(c->summary);
  return style_ ? QStringLiteral("Not in your styles folder; the film keeps its copy.")
                : QStringLiteral("Your house style, the brief and your notes.");
}

QString BriefStylePickerModel::accessibleValue() const {
  if (auto c = current()) return q(c->name + ". " + c->summary);
  return QStringLiteral("None");
}

QString BriefStylePickerModel::newerLine() const {
  const auto c = current();
  // A preview lists samples instead of the folder's styles, so there is no newer version to
  // compare; without a runtime there is no store to read the copy from.
  if (!c || !film_ || film_->isPreview() || !film_->runtime()) return {};
  std::optional<Style> copy;
  try {
    copy = film_->runtime()->store().brief().style();
  } catch (const std::exception&) {
    return {};  // a copy that can't be read offers nothing
  }
  if (!BriefStyle::offersNewer(*c, copy, style_)) return {};
  return q(c->name + " has changed since this film took it.");
}

bool BriefStylePickerModel::canFromVideo() const {
  return !(film_ && film_->layers().learning());
}

void BriefStylePickerModel::useNewVersion() {
  if (!film_) return;
  if (film_->runtime()) {
    try {
      film_->runtime()->store().brief().refreshStyle(LibraryFolders::stylesFolder());
    } catch (const std::exception& e) {
      film_->state().setError(std::string(e.what()));
    }
    film_->refresh(true);
  }
  // Runs after a failed refresh as well; its signal has newerLine compare the stored copy again.
  reload();
}

void BriefStylePickerModel::openYourStyles() {
  if (film_) SettingsLink::open(*film_, "styles", std::nullopt);
}

}  // namespace korvessan
