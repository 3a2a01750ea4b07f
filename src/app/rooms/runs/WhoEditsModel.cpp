/*
 * Shows and stores who edits and the order for conflicting notes without keeping a copy of either:
 * getters read the film, the editor settings and the preferences afresh, and setters write there
 * and emit changed. currentRunsOn() settles whose choice counts, and the status, the choices and
 * the checks all ask it. The ways to reorder the conflict kinds each work out a new order text and
 * hand it to setConflictOrder(), the one place that writes it. Signals from the programs watch,
 * the preferences and the film's runs make QML read again.
 */
#include "app/rooms/runs/WhoEditsModel.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/EditorConnection.hpp"
#include "app/models/EditorProgramsWatch.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/models/PreferenceSignals.hpp"
#include "app/models/SettingsKey.hpp"
#include "app/rooms/runs/EditorSetupModel.hpp"
#include "editor/runs/EditorStopActions.hpp"
#include "editor/runs/WhoEdits.hpp"

namespace korvessan {

namespace {

QString qText(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

EditorPrograms& editorPrograms() {
  return applicationEditorPrograms();
}

const char* kindName(WhoEdits::Status::Kind kind) {
  // There is no default case, so a compiler can warn when a kind is added; a value outside the
  // enum gives an empty name.
  switch (kind) {
    case WhoEdits::Status::Kind::ownSession:
      return "ownSession";
    case WhoEdits::Status::Kind::found:
      return "found";
    case WhoEdits::Status::Kind::notInstalled:
      return "notInstalled";
    case WhoEdits::Status::Kind::looking:
      return "looking";
  }
  return "";
}

}  // namespace

WhoEditsModel::WhoEditsModel(QObject* parent) : QObject(parent) {
  connect(&EditorProgramsWatch::instance(), &EditorProgramsWatch::changed, this, &WhoEditsModel::changed);
  // Another view's write of the order shows here too.
  connect(&PreferenceSignals::instance(), &PreferenceSignals::changed, this, [this](const QString& key) {
    if (key == QLatin1String("conflictOrder")) Q_EMIT changed();
  });
}

QObject* WhoEditsModel::film() const {
  return film_.data();
}

void WhoEditsModel::setFilm(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  // Setting the same film again keeps its connection and emits nothing.
  if (model == film_) return;
  for (auto& link : links_) disconnect(link);
  links_.clear();
  film_ = model;
  if (model)
    links_.push_back(connect(&model->runsLink(), &FilmRunsLink::editorRunsChanged, this, &WhoEditsModel::changed));
  Q_EMIT filmChanged();
  // The film property has a signal of its own; the values read through the film are notified by
  // changed, so both go out.
  Q_EMIT changed();
}

// A film that has no choice yet falls through to the application's setting, just as no film does.
static EditorRunsOn currentRunsOn(const FilmModel* film) {
  if (film && film->runs().choice()) return *film->runs().choice();
  return EditorSetup::runsOn(editorPrograms());
}

QString WhoEditsModel::runsOn() const {
  return qText(rawValue(currentRunsOn(film_)));
}

QVariantList WhoEditsModel::choices() const {
  QVariantList out;
  for (EditorRunsOn r : WhoEdits::choices(currentRunsOn(film_), editorPrograms().installed()))
    out.push_back(QVariantMap{{"value", qText(rawValue(r))}, {"title", qText(label(r))}});
  return out;
}

QVariantMap WhoEditsModel::status() const {
  const auto s = WhoEdits::status(currentRunsOn(film_), editorPrograms());
  return {{"kind", QString(kindName(s.kind))}, {"text", qText(s.text)}, {"alert", s.alert},
          {"tooltip", qText(s.tooltip)},       {"spinner", s.spinner},  {"checkAgain", s.checkAgain}};
}

bool WhoEditsModel::asksFirst() const {
  return EditorSetup::asksFirst(editorPrograms());
}

// Writes the setting at once, unlike the set-up sheet, which holds its flag until confirm().
void WhoEditsModel::setAsksFirst(bool value) {
  EditorSetup::put(editorPrograms(), "editorStartWork",
                   SettingsStore::Value(std::string(value ? "askFirst" : "rightAway")));
  Q_EMIT changed();
}

void WhoEditsModel::shown() {
  // A search that has ended isn't repeated when the view shows again; until then, each showing
  // calls refresh().
  if (!preview_ && !editorPrograms().checked) editorPrograms().refresh();
}

// With a film the choice goes through the film's editor, and the setting is written here only
// without one. Text that is no EditorRunsOn is ignored, so an unknown value isn't stored.
void WhoEditsModel::choose(const QString& raw) {
  const auto runsOn = editorRunsOnFromRaw(raw.toStdString());
  if (!runsOn) return;
  if (film_)
    film_->editor().chooseEditor(*runsOn);
  else
    EditorSetup::put(editorPrograms(), "editorRunsOn", SettingsStore::Value(raw.toStdString()));
  // A choice that names no program has no sign-in to check.
  if (const auto program = EditorProgram::fromRaw(rawValue(*runsOn))) editorPrograms().checkSignIn(*program, false);
  if (film_) film_->refresh(true);
  Q_EMIT changed();
}

void WhoEditsModel::checkAgain() {
  if (const auto program = EditorProgram::fromRaw(rawValue(currentRunsOn(film_))))
    editorPrograms().checkSignIn(*program, true);
}

void WhoEditsModel::copyInstallCommand() {
  const auto program = EditorProgram::fromRaw(rawValue(currentRunsOn(film_)));
  PlatformServices* platform = EditorConnection::desktopFor(film_);
  // Nothing is copied when the choice names no program or there is no desktop whose clipboard
  // could take it.
  if (!program || !platform) return;
  platform->setClipboard(EditorStopActions::installCommand(
      *program, EditorStopActions::claudeInstaller(AppPreferences::text("claudeInstaller"))));
}

void WhoEditsModel::howToConnect() {
  if (PlatformServices* platform = EditorConnection::desktopFor(film_)) EditorConnection::presentAlert(*platform);
}

QString WhoEditsModel::conflictOrder() const {
  return qText(AppPreferences::string("conflictOrder"));
}

void WhoEditsModel::setConflictOrder(const QString& order) {
  // An equal order stops here, so the preference isn't rewritten and the views aren't told of a
  // change.
  if (order == conflictOrder()) return;
  AppPreferences::set("conflictOrder", SettingsStore::Value(order.toStdString()));
  Q_EMIT changed();
}

QString WhoEditsModel::conflictSummary() const {
  return qText(SettingsKey::conflictSummary(conflictOrder().toStdString()));
}

// Lists the kinds in the order that moveConflictKind() indexes, so a row's place in this list can
// be passed there as from or to.
QVariantList WhoEditsModel::conflictKinds() const {
  QVariantList out;
  for (NoteKind kind : SettingsKey::conflictKinds(conflictOrder().toStdString()))
    out.push_back(QVariantMap{{"kind", qText(enumName(kind))},
                              {"title", qText(label(kind))},
                              {"description", qText(SettingsKey::conflictDescription(kind))}});
  return out;
}

bool WhoEditsModel::conflictIsDefault() const {
  // The texts are compared as stored, not the kinds they are read into.
  return conflictOrder().toStdString() == SettingsKey::defaultConflictOrder();
}

void WhoEditsModel::moveConflictKind(int from, int to) {
  auto kinds = SettingsKey::conflictKinds(conflictOrder().toStdString());
  const int n = int(kinds.size());
  // An index outside the list would take erase or insert out of bounds, and a move to the same
  // place changes nothing.
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
  const NoteKind moved = kinds[std::size_t(from)];
  // to is the place the kind has afterwards. Moving 0 to 2 in A B C D first leaves B C D, and
  // inserting at 2 gives B C A D.
  kinds.erase(kinds.begin() + from);
  kinds.insert(kinds.begin() + to, moved);
  setConflictOrder(qText(SettingsKey::conflictOrderText(kinds)));
}

bool WhoEditsModel::moveConflict(const QString& kind, int step) {
  const auto parsed = enumFromName<NoteKind>(kind.toStdString());
  if (!parsed) return false;
  const auto moved = SettingsKey::movedConflictOrder(conflictOrder().toStdString(), *parsed, step);
  if (!moved) return false;
  setConflictOrder(qText(*moved));
  return true;
}

bool WhoEditsModel::dropConflict(const QString& dropped, const QString& target) {
  const auto onto = enumFromName<NoteKind>(target.toStdString());
  if (!onto) return false;
  // Only the target is parsed here; the dropped text is passed on as it came, and no result means
  // the drop is refused.
  const auto placed = SettingsKey::droppedConflictOrder(conflictOrder().toStdString(), dropped.toStdString(), *onto);
  if (!placed) return false;
  setConflictOrder(qText(*placed));
  return true;
}

// Stores the default order as text rather than removing the preference, which is what
// conflictIsDefault() compares with.
void WhoEditsModel::restoreConflictOrder() {
  setConflictOrder(qText(SettingsKey::defaultConflictOrder()));
}

}  // namespace korvessan
