/*
 * Turns the film's state into the strings, flags and lists the popover draws, and passes the
 * director's choices back to the film. The getters keep no copies: they ask the film on each read,
 * and setFilm relays the film's signals as changed so that QML reads again. The one piece of view
 * state held here is connecting_, which selects the connect page. The commands test the film
 * first, and the two choosing ones also test their lock, so a press that comes too late changes
 * nothing.
 */
#include "app/rooms/system/EditorPopoverModel.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/SettingsLink.hpp"
#include "app/pieces/EditorActivityModel.hpp"
#include "app/pieces/LatitudeSetting.hpp"
#include "app/rooms/system/EditorRecentActivity.hpp"
#include "app/rooms/system/EditorStatusActions.hpp"
#include "app/rooms/system/EditorStatusText.hpp"
#include "core/directing/Latitude.hpp"

namespace korvessan {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

using Pill = EditorPillState::Case;

// The popover's own wording, longer than the turnover sheet's one line.
std::string_view popoverDetail(Latitude latitude) {
  switch (latitude) {
    case Latitude::exact:
      return "Changes only what each note names. Asks when unclear.";
    case Latitude::faithful:
      return "Interprets intent. Cuts Feeling notes two ways.";
    case Latitude::free:
      return "May suggest changes you didn’t ask for, marked Unasked.";
  }
  // Reached only by a value outside the three cases; the section then shows an empty detail.
  return {};
}

}  // namespace

EditorPopoverModel::EditorPopoverModel(QObject* parent) : QObject(parent) {}

QObject* EditorPopoverModel::film() const {
  return film_.data();
}

void EditorPopoverModel::setFilm(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  // The old film's links are cut before the switch, or its signals would still make this model
  // emit changed while it shows another film.
  for (auto& link : links_) disconnect(link);
  links_.clear();
  film_ = model;
  if (model) {
    links_.push_back(connect(model, &FilmModel::derivedChanged, this, &EditorPopoverModel::changed));
    links_.push_back(connect(&model->runsLink(), &FilmRunsLink::editorRunsChanged, this, &EditorPopoverModel::changed));
  }
  // The film property listens to filmChanged and the others to changed, so a switch has to emit
  // both.
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

void EditorPopoverModel::setConnecting(bool connecting) {
  if (connecting == connecting_) return;
  connecting_ = connecting;
  Q_EMIT changed();
}

bool EditorPopoverModel::showsActivity() const {
  // The connect page holds until the director leaves it, even when a run starts.
  return film_ && !connecting_ && film_->runs().startsEditor() && EditorActivityModel::shownRun(*film_).has_value();
}

QString EditorPopoverModel::chipText() const {
  return film_ ? q(EditorStatusText::chip(*film_).text) : QString();
}

QString EditorPopoverModel::chipStyle() const {
  return film_ ? q(EditorStatusText::chip(*film_).style) : QString("plain");
}

QString EditorPopoverModel::chipIcon() const {
  if (!film_) return {};
  const auto kind = film_->queries().pill().kind;
  if (kind == EditorPillState::Case::offline) return QStringLiteral("wifi.slash");
  if (kind == EditorPillState::Case::paused) return QStringLiteral("pause.fill");
  return {};
}

QString EditorPopoverModel::sentence() const {
  return film_ ? q(EditorStatusText::sentence(*film_)) : QString();
}

QString EditorPopoverModel::ownSessionNote() const {
  return film_ && EditorStatusText::showsOwnSessionNote(*film_) ? QString(EditorStatusText::ownSessionNote) : QString();
}

bool EditorPopoverModel::hint() const {
  return film_ && EditorStatusActions::row(*film_).hint;
}

QVariantList EditorPopoverModel::checklist() const {
  QVariantList out;
  if (!film_ || !EditorStatusActions::showsChecklist(*film_)) return out;
  // Dereferencing the open turnover is valid because showsChecklist, tested above, is true only
  // when there is one.
  for (const auto& row : EditorStatusActions::checklist(*film_, *film_->queries().openTurnover()))
    out.push_back(QVariantMap{{"noteID", q(row.noteID)},
                              {"number", q(row.number)},
                              {"text", q(row.text)},
                              {"progress", q(enumName(row.progress))}});
  return out;
}

QVariantList EditorPopoverModel::actions() const {
  QVariantList out;
  if (!film_) return out;
  const auto row = EditorStatusActions::row(*film_);
  // The position in this list is the index that act takes back, so the entries must stay in the
  // row's order with none left out.
  for (size_t i = 0; i < row.actions.size(); ++i) {
    const auto action = row.actions[i];
    // Only the link to connecting is a ghost; a failed run shows its own stop actions.
    out.push_back(QVariantMap{{"title", q(EditorStatusActions::title(action))},
                              {"isDefault", row.hasDefault && i == 0},
                              {"kind", action == EditorStatusActions::Action::connect ? "ghost" : "normal"},
                              {"stops", action == EditorStatusActions::Action::stopActions}});
  }
  return out;
}

QVariantList EditorPopoverModel::latitudes() const {
  QVariantList out;
  // Without a film the faithful entry is the one marked on, so the list still has a choice to
  // show.
  const Latitude current = film_ ? film_->directing().latitude : Latitude::faithful;
  for (Latitude l : allLatitudes)
    out.push_back(QVariantMap{
        {"key", q(enumName(l))}, {"title", q(label(l))}, {"detail", q(popoverDetail(l))}, {"on", l == current}});
  return out;
}

bool EditorPopoverModel::latitudeLocked() const {
  if (!film_) return false;
  const auto pill = film_->queries().pill().kind;
  return pill == Pill::working || pill == Pill::assembling || pill == Pill::offline;
}

bool EditorPopoverModel::latitudeNote() const {
  // True for working and assembling alone. With no film latitudeLocked is false, which also keeps
  // the second half from dereferencing null.
  return latitudeLocked() && film_->queries().pill().kind != Pill::offline;
}

QString EditorPopoverModel::quality() const {
  // No film and a film with no stored choice both end up as balanced.
  const auto stored = film_ ? film_->directing().quality : std::nullopt;
  return q(stored.value_or(FilmQuality::balanced).rawValue());
}

bool EditorPopoverModel::qualityLocked() const {
  if (!film_) return false;
  const auto pill = film_->queries().pill().kind;
  // Unlike the latitude, quality stays open while the pill says offline, but a working run locks
  // it whatever the pill says.
  return pill == Pill::working || pill == Pill::assembling || film_->runs().isWorking();
}

bool EditorPopoverModel::paused() const {
  if (!film_) return false;
  // Either of two things counts as paused: the film's own setting, or a current run in the paused
  // state while the setting is off.
  if (film_->directing().editorPaused) return true;
  const auto run = film_->runs().current();
  return run && run->state == EditorRunState::paused;
}

QVariantList EditorPopoverModel::recent() const {
  QVariantList out;
  if (!film_) return out;
  const auto rows = EditorRecentActivity::activity(*film_);
  for (size_t i = 0; i < rows.size(); ++i) {
    // The lead and the text are one sentence: a space between them only
    // when both are there, and one before the time it is read with.
    QString lead = rows[i].lead ? q(*rows[i].lead) : QString();
    const QString text = q(rows[i].text), when = q(EditorRecentActivity::when(rows[i].at));
    // The sentence is built before lead gets its trailing space, or the join would hold two. Lead
    // "Cut 2 is ready." and text "+12 s." give "Cut 2 is ready. +12 s."; with either one empty,
    // the other stands alone.
    QString sentence = lead.isEmpty() || text.isEmpty() ? lead + text : lead + " " + text;
    if (!lead.isEmpty() && !text.isEmpty()) lead += " ";
    // The label joins sentence and time for reading as one; solid is false for the newest row and
    // true for those below it.
    out.push_back(QVariantMap{{"id", q(rows[i].id)},
                              {"lead", lead},
                              {"text", text},
                              {"when", when},
                              {"label", when.isEmpty() ? sentence : sentence + " " + when},
                              {"solid", i > 0}});
  }
  return out;
}

void EditorPopoverModel::openRecent(const QString& id) {
  if (!film_) return;
  // The rows are gathered anew and matched by id; an id that has dropped out of the newest rows
  // opens nothing.
  for (const auto& row : EditorRecentActivity::activity(*film_))
    if (q(row.id) == id) return EditorRecentActivity::open(*film_, row);
}

void EditorPopoverModel::act(int index) {
  if (!film_) return;
  const auto row = EditorStatusActions::row(*film_);
  // The index counts in the row as it is now, not as it was drawn, so it is checked again: index 1
  // does nothing once a single action is left.
  if (index < 0 || index >= static_cast<int>(row.actions.size())) return;
  // A copy goes to act by reference. Were connecting_ passed instead, setConnecting would find the
  // value already equal and skip the changed signal.
  bool connecting = connecting_;
  EditorStatusActions::act(*film_, row.actions[static_cast<size_t>(index)], connecting);
  setConnecting(connecting);
}

void EditorPopoverModel::chooseLatitude(const QString& key) {
  // A locked section takes no choice, whatever the caller sends.
  if (!film_ || latitudeLocked()) return;
  // A key that names no latitude leaves the setting as it is.
  if (auto latitude = enumFromName<Latitude>(key.toStdString())) LatitudeSetting::set(*latitude, film_.data());
}

void EditorPopoverModel::chooseQuality(const QString& key) {
  if (!film_ || qualityLocked()) return;
  if (auto quality = enumFromName<FilmQuality>(key.toStdString())) film_->editor().setQuality(*quality);
}

void EditorPopoverModel::togglePaused() {
  // The new value is the opposite of paused(), not of the stored setting. If a run is paused while
  // the setting is off, the press therefore sends false rather than true.
  if (film_) film_->editor().setEditorPaused(!paused());
}

void EditorPopoverModel::openSettings() {
  if (!film_) return;
  SettingsLink::open(*film_, "engines", std::nullopt);
  if (film_->layers().showEditorPopover()) film_->layers().setShowEditorPopover(false);
}

void EditorPopoverModel::escape() {
  // On the connect page the first escape returns to the status page, and a second one closes the
  // popover.
  if (connecting_) {
    setConnecting(false);
    return;
  }
  if (film_) film_->layers().setShowEditorPopover(false);
}

}  // namespace korvessan
