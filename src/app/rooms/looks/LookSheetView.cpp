/*
 * Turns the film's looks model into the lists, texts and pictures the look sheet shows, and passes
 * the user's choices back to it. Getters read the model afresh and give an empty or default value
 * when there is no film. Choices go straight to the model, whose signals are all passed on as the
 * single changed signal, on which QML reads the properties again and pictures fetch their images.
 * Towards QML an empty string stands for no id: the None look, or the whole film.
 */
#include "app/rooms/looks/LookSheetView.hpp"

#include "app/kit/Gate.hpp"
#include "app/kit/QtText.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/LooksModel.hpp"
#include "app/pieces/PiecesTypes.hpp"
#include "app/rooms/looks/FootageColorState.hpp"
#include "app/rooms/looks/LookControls.hpp"
#include "core/model/Sequence.hpp"

#include <QFontMetricsF>
#include <QQmlEngine>

#include <algorithm>
#include <sstream>

namespace korvessan {

namespace {

std::optional<std::string> optionalID(const QString& id) {
  if (id.isEmpty()) return std::nullopt;
  return id.toStdString();
}

std::optional<LookFilter> filterNamed(const QString& name) {
  return LookFilters::named(name.toStdString());
}

// The word put after a filter's label to name its option control, for the filters that have one
// here.
std::string spokenWord(LookFilter f) {
  switch (f) {
    case LookFilter::letterbox:
      return "ratio";
    case LookFilter::grain:
      return "size";
    case LookFilter::splitTone:
      return "colors";
    default:
      return "";
  }
}

}  // namespace

LookSheetView::LookSheetView(QObject* parent) : FilmFollower(parent) {
  connect(this, &FilmFollower::filmChanged, this, [this] {
    // The old model is let go first; otherwise its signals would go on refreshing a sheet that
    // shows another film.
    if (following_) disconnect(following_, nullptr, this, nullptr);
    following_ = looks();
    if (!following_) return;
    auto* model = looks();
    // QML hears of a model change only through this list, so a new LooksModel signal that affects
    // the sheet has to be added here.
    for (auto signal : {&LooksModel::lookChanged, &LooksModel::groupsChanged, &LooksModel::selectedIDChanged,
                        &LooksModel::draftChanged, &LooksModel::applyToChanged, &LooksModel::useFilmLookChanged,
                        &LooksModel::comparingChanged, &LooksModel::largeStillChanged, &LooksModel::stillsChanged,
                        &LooksModel::currentChanged, &LooksModel::renderedChanged, &LooksModel::rememberedChanged})
      connect(model, signal, this, &FilmFollower::changed);
  });
}

// Null exactly when there is no film, so a caller that has checked the model can use film()
// without a second check, and the other way round.
LooksModel* LookSheetView::looks() const {
  return film() ? &film()->looks() : nullptr;
}

// Tries the scene with this id, then the one under the playhead, then dusk. An id that isn't in
// the strip falls through to the playhead's scene.
std::string LookSheetView::artFor(const std::optional<std::string>& id) const {
  if (!film()) return "dusk";
  const auto strip = film()->queries().stripScenes();
  if (id)
    for (const auto& scene : strip)
      if (scene.id == *id) return footageArtName(scene.art);
  if (auto under = film()->queries().stripScene(film()->playback().position())) return footageArtName(under->art);
  return "dusk";
}

QVariantMap LookSheetView::picture() const {
  LooksModel* model = looks();
  if (!model) return {};
  const std::optional<std::string> under =
      film()->queries().stripScene(film()->playback().position())
          ? std::optional(film()->queries().stripScene(film()->playback().position())->id)
          : std::nullopt;
  const std::string draftName = model->draft().isNone() ? "no look" : model->draft().name;
  // A preview that couldn't be made leaves the placeholder: the film's error
  // line says why.
  return {{"art", q(artFor(model->largeStill() ? model->largeStill() : under))},
          {"spoken",
           model->comparing() ? QStringLiteral("The picture without the look") : q("The picture with " + draftName)}};
}

QVariantList LookSheetView::stills() const {
  LooksModel* model = looks();
  if (!model) return {};
  std::vector<std::pair<std::string, std::string>> items;
  // Until the model has stills of its own, up to five scenes from the start of the strip take
  // their place, with the scene's id as the still's id.
  if (!model->stills().empty()) {
    for (const auto& still : model->stills()) items.emplace_back(still.id, still.label);
  } else {
    const auto strip = film()->queries().stripScenes();
    for (size_t i = 0; i < strip.size() && i < 5; ++i) items.emplace_back(strip[i].id, strip[i].label());
  }
  QVariantList out;
  for (const auto& [id, label] : items) {
    out.append(QVariantMap{{"id", q(id)},
                           {"label", q(label)},
                           {"art", q(artFor(id))},
                           {"selected", model->largeStill() == id},
                           {"spoken", q(label + ", still")}});
  }
  return out;
}

double LookSheetView::strength() const {
  return looks() ? looks()->draft().strength : 1;
}

QString LookSheetView::strengthText() const {
  return lookPercent(strength());
}

// Strength can be set only while the draft has a LUT; a draft made of filters alone leaves the
// control disabled.
bool LookSheetView::strengthEnabled() const {
  return looks() && looks()->draft().lut.has_value();
}

// Fills each line with as many words as fit: for "Teal & amber" it tries "Teal &", then "Teal &
// amber", and starts a new line when the joined text is too wide. A single word wider than the
// width stays whole on its own line. Repeated spaces shrink to one, and a name without words comes
// back as it is.
std::vector<std::string> LookSheetView::wrapped(const std::string& name, double width, const QFont& font) {
  std::vector<std::string> words;
  std::istringstream in(name);
  for (std::string word; std::getline(in, word, ' ');)
    if (!word.empty()) words.push_back(word);
  if (words.empty()) return {name};
  QFontMetricsF metrics(font);
  std::vector<std::string> lines{words.front()};
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string joined = lines.back() + " " + words[i];
    if (metrics.horizontalAdvance(q(joined)) <= width)
      lines.back() = joined;
    else
      lines.push_back(words[i]);
  }
  return lines;
}

QVariantList LookSheetView::groups() const {
  LooksModel* model = looks();
  if (!model) return {};
  std::vector<LookGroup> shown = model->groups();
  // With no groups at all an empty one is shown, so that the None tile still has a row to stand
  // in.
  if (shown.empty()) shown.push_back(LookGroup{std::string(LooksLibrary::folderGroup), {}});
  // The look already applied to the chosen target, marked "current"; "selected" marks the one
  // picked in the sheet, and the two can be different tiles.
  const std::optional<std::string> currentID = model->tileID(model->applied(model->applyTo()));
  const std::string art = artFor(std::nullopt);
  const QFont small = Gate::uiFont(12, 400);
  // Without an entry this makes the None tile. Its id is nullopt, so it equals an absent
  // selectedID or currentID and is marked when no look is selected or applied.
  auto tile = [&](const std::optional<LookEntry>& entry, bool editor) {
    const std::optional<std::string> id = entry ? std::optional(entry->path) : std::nullopt;
    const std::string name = entry ? entry->name : "None";
    const bool unreadable = entry && entry->problem;
    // The text keeps all the wrapped lines, while the "lines" count given to QML stops at 2.
    auto lines = wrapped(name, 104, small);
    QStringList joined;
    for (size_t i = 0; i < lines.size(); ++i) joined.append(q(lines[i]));
    std::string help;
    // A problem reading the LUT takes the place of the look's own note.
    if (entry) help = entry->problem ? *entry->problem : entry->settings.note.value_or("");
    return QVariantMap{{"id", q(id.value_or(""))},
                       {"name", q(name)},
                       {"text", joined.join(QChar('\n'))},
                       {"lines", std::min<int>(int(lines.size()), 2)},
                       {"selected", model->selectedID() == id},
                       {"current", currentID == id},
                       {"unreadable", unreadable},
                       {"help", q(help)},
                       {"spoken", q(name + (unreadable ? ", can’t read this LUT" : ", look"))},
                       {"gem", editor && entry.has_value()},
                       {"art", q(art)},
                       {"spacer", false}};
  };
  QVariantList out;
  bool first = true;
  for (const auto& group : shown) {
    std::vector<std::optional<LookEntry>> cells;
    // None belongs to the sheet and not to a group, so it is put once, ahead of the first group's
    // looks.
    if (first) cells.push_back(std::nullopt);
    for (const auto& one : group.looks) cells.push_back(one);
    QVariantList rows;
    // Cuts the cells into rows of three and fills the last with spacers: None and three looks make
    // one full row, then one look and two spacers.
    for (size_t i = 0; i < cells.size(); i += 3) {
      QVariantList row;
      for (size_t k = i; k < i + 3; ++k)
        row.append(k < cells.size() ? QVariant(tile(cells[k], group.byEditor()))
                                    : QVariant(QVariantMap{{"spacer", true}}));
      // Wrapped in a QVariant so the row is added as one nested list; appending the QVariantList
      // itself would add its cells one by one.
      rows.append(QVariant(row));
    }
    out.append(QVariantMap{{"name", q(group.name)}, {"byEditor", group.byEditor()}, {"rows", rows}});
    first = false;
  }
  return out;
}

QVariantList LookSheetView::filters() const {
  LooksModel* model = looks();
  if (!model) return {};
  QVariantList out;
  for (LookFilter f : LookFilters::allCases()) {
    const bool lit = model->isOn(f);
    const double amount = model->amount(f);
    const std::string label(LookFilters::label(f));
    QVariantList options;
    for (const auto& value : LookFilters::options(f))
      options.append(QVariantMap{{"value", q(value)}, {"title", q(LookFilters::optionLabel(value))}});
    // Letterbox has a ratio and no amount, so it speaks its option and gets no slider; another lit
    // filter speaks its amount, 0.3 as "on, 30 percent".
    QString spoken = QStringLiteral("off");
    if (lit)
      spoken = f == LookFilter::letterbox ? q("on, " + model->option(f))
                                          : QStringLiteral("on, ") + LookSliderGeometry::spoken(amount);
    out.append(QVariantMap{{"key", q(std::string(LookFilters::stored(f)))},
                           {"label", q(label)},
                           {"lit", lit},
                           {"slider", lit && f != LookFilter::letterbox},
                           {"amount", amount},
                           {"percent", lookPercent(amount)},
                           {"spoken", spoken},
                           {"options", lit ? options : QVariantList()},
                           {"option", q(model->option(f))},
                           {"optionName", q(label + " " + spokenWord(f))}});
  }
  return out;
}

// Lists the whole film, then the current scene, then the others by number: with scene 2 current,
// scenes 1, 2 and 3 come out as Whole film, 2, 1, 3.
std::vector<std::pair<std::optional<std::string>, std::string>> LookSheetView::applyChoices(const FilmModel& film) {
  std::vector<std::pair<std::optional<std::string>, std::string>> out{{std::nullopt, "Whole film"}};
  auto label = [](const DailiesScene& s) { return "Scene " + std::to_string(s.number) + " " + s.title; };
  std::optional<DailiesScene> current;
  // The take under the playhead decides the current scene; only if it has none is the strip's
  // scene at the playback position used.
  if (const DailiesScene* scene = film.dailies().scene(film.playback().takeUnderPlayhead())) current = *scene;
  if (!current)
    if (auto strip = film.queries().stripScene(film.playback().position())) current = film.queries().scene(strip->id);
  if (current) out.emplace_back(current->id, label(*current));
  std::vector<DailiesScene> scenes = film.dailies().scenes;
  // Sorts a copy, leaving the film's own order alone; scenes that share a number keep their order
  // from the film.
  std::stable_sort(scenes.begin(), scenes.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  for (const auto& scene : scenes)
    if (!current || scene.id != current->id) out.emplace_back(scene.id, label(scene));
  return out;
}

QVariantList LookSheetView::applyOptions() const {
  if (!film()) return {};
  QVariantList out;
  for (const auto& [value, title] : applyChoices(*film()))
    out.append(QVariantMap{{"value", q(value.value_or(""))}, {"title", q(title)}});
  return out;
}

QString LookSheetView::applyTo() const {
  return looks() ? q(looks()->applyTo().value_or("")) : QString();
}

// Filled only when a single scene is the target and it has its own look. The whole film has no
// scene id and so gives an empty note.
QString LookSheetView::ownLookNote() const {
  LooksModel* model = looks();
  if (!model || !model->applyTo() || !model->sceneHasOwnLook(model->applyTo())) return {};
  auto scene = film()->queries().scene(model->applyTo());
  if (!scene) return {};
  return q("Scene " + std::to_string(scene->number) + " has its own look · ");
}

bool LookSheetView::comparing() const {
  return looks() && looks()->comparing();
}

QImage LookSheetView::lookImage(const QString& key) const {
  LooksModel* model = looks();
  if (!model) return {};
  const auto& r = model->rendered();
  // The key stays the same while comparing, so the large picture swaps to the plain one on the
  // changed signal alone.
  if (key == QLatin1String("picture")) return model->comparing() ? r.plain : r.picture;
  auto in = [](const std::map<std::string, QImage>& images, const QString& id) {
    auto found = images.find(id.toStdString());
    return found == images.end() ? QImage() : found->second;
  };
  if (key.startsWith(QLatin1String("tile:"))) return in(r.tiles, key.mid(5));
  if (key.startsWith(QLatin1String("still:"))) return in(r.stills, key.mid(6));
  return {};
}

void LookSheetView::close() {
  if (film()) looks()->close(*film());
}

void LookSheetView::use() {
  if (film()) looks()->use(*film());
}

// An empty id is the None tile and clears the selection; an id the model doesn't know leaves the
// selection as it was.
void LookSheetView::select(const QString& id) {
  if (!looks()) return;
  if (id.isEmpty())
    looks()->select(std::nullopt);
  else if (auto entry = looks()->entry(id.toStdString()))
    looks()->select(*entry);
}

void LookSheetView::setStrength(double value) {
  if (looks()) looks()->setStrength(value);
}

// A name that matches no filter is ignored, here and in the other filter setters.
void LookSheetView::setOn(const QString& filter, bool on) {
  if (auto f = filterNamed(filter); f && looks()) looks()->setOn(*f, on);
}

void LookSheetView::setAmount(const QString& filter, double value) {
  if (auto f = filterNamed(filter); f && looks()) looks()->setAmount(*f, value);
}

// Steps only what has a slider on show: a filter that is off, or letterbox with its ratio, ignores
// the step.
void LookSheetView::stepAmount(const QString& filter, double by) {
  auto f = filterNamed(filter);
  if (!f || !looks() || !looks()->isOn(*f) || *f == LookFilter::letterbox) return;
  looks()->setAmount(*f, looks()->amount(*f) + by);
}

void LookSheetView::setOption(const QString& filter, const QString& value) {
  if (auto f = filterNamed(filter); f && looks()) looks()->setOption(*f, value.toStdString());
}

void LookSheetView::chooseApplyTo(const QString& value) {
  // Turns the empty value of "Whole film" back into nullopt, undoing what applyOptions() and
  // applyTo() do for QML.
  if (looks()) looks()->setApplyTo(optionalID(value));
}

void LookSheetView::chooseFilmLook() {
  if (looks()) looks()->chooseFilmLook();
}

void LookSheetView::toggleStill(const QString& id) {
  LooksModel* model = looks();
  if (!model) return;
  const std::string still = id.toStdString();
  // Choosing the still that is already large clears it, and the picture goes back to the scene
  // under the playhead. It is set before the draft is rendered again, so that the render can take
  // it into account.
  model->setLargeStill(model->largeStill() == still ? std::nullopt : std::optional(still));
  model->renderDraft(film()->isPreview());
}

// Shows the plain picture while the key is held; the result tells whether the key was used.
bool LookSheetView::compareKey(bool down, bool textHasFocus) {
  if (!looks()) return false;
  // Only the press is left to a text field. A release is always taken, or comparing would stay on
  // when focus moved into a field while the key was down.
  if (textHasFocus && down) return false;
  looks()->setComparing(down);
  return true;
}

namespace Looks {

void registerTypes() {
  // Later calls return at once, so callers needn't know whether the types are registered already.
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<LookSheetView>("Korvessan.Looks", 1, 0, "LookSheetView");
  qmlRegisterType<LookPictureItem>("Korvessan.Looks", 1, 0, "LookPicture");
  qmlRegisterType<FootageColorState>("Korvessan.Looks", 1, 0, "FootageColorState");
  // The looks folder's panel.
  Pieces::registerTypes();
  // The factory makes a new object for each engine that asks, and the QML engine then owns and
  // deletes it.
  qmlRegisterSingletonType<LookSliders>("Korvessan.Looks", 1, 0, "LookSliders",
                                        [](QQmlEngine*, QJSEngine*) -> QObject* { return new LookSliders; });
}

}  // namespace Looks

}  // namespace korvessan
