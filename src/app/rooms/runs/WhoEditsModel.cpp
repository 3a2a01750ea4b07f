#include "app/rooms/runs/WhoEditsModel.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/models/SettingsKey.hpp"
#include "app/rooms/runs/EditorSetupModel.hpp"
#include "editor/runs/EditorStopActions.hpp"
#include "editor/runs/WhoEdits.hpp"

namespace korvessan {

namespace {

QString q(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

EditorPrograms& programs() {
  return applicationEditorPrograms();
}

const char* kindName(WhoEdits::Status::Kind kind) {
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
}

QObject* WhoEditsModel::film() const {
  return film_.data();
}

void WhoEditsModel::setFilm(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  for (auto& link : links_) disconnect(link);
  links_.clear();
  film_ = model;
  if (model)
    links_.push_back(connect(&model->runsLink(), &FilmRunsLink::editorRunsChanged, this, &WhoEditsModel::changed));
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

static EditorRunsOn currentRunsOn(const FilmModel* film) {
  if (film && film->runs().choice()) return *film->runs().choice();
  return EditorSetup::runsOn(programs());
}

QString WhoEditsModel::runsOn() const {
  return q(rawValue(currentRunsOn(film_)));
}

QVariantList WhoEditsModel::choices() const {
  QVariantList out;
  for (EditorRunsOn r : WhoEdits::choices(currentRunsOn(film_), programs().installed()))
    out.push_back(QVariantMap{{"value", q(rawValue(r))}, {"title", q(label(r))}});
  return out;
}

QVariantMap WhoEditsModel::status() const {
  const auto s = WhoEdits::status(currentRunsOn(film_), programs());
  return {{"kind", QString(kindName(s.kind))}, {"text", q(s.text)},    {"alert", s.alert},
          {"tooltip", q(s.tooltip)},           {"spinner", s.spinner}, {"checkAgain", s.checkAgain}};
}

bool WhoEditsModel::asksFirst() const {
  return EditorSetup::asksFirst(programs());
}

void WhoEditsModel::setAsksFirst(bool value) {
  EditorSetup::put(programs(), "editorStartWork", SettingsStore::Value(std::string(value ? "askFirst" : "rightAway")));
  Q_EMIT changed();
}

void WhoEditsModel::shown() {
  if (!preview_ && !programs().checked) programs().refresh();
}

void WhoEditsModel::choose(const QString& raw) {
  const auto runsOn = editorRunsOnFromRaw(raw.toStdString());
  if (!runsOn) return;
  if (film_)
    film_->editor().chooseEditor(*runsOn);
  else
    EditorSetup::put(programs(), "editorRunsOn", SettingsStore::Value(raw.toStdString()));
  if (const auto program = EditorProgram::fromRaw(rawValue(*runsOn))) programs().checkSignIn(*program, false);
  if (film_) film_->refresh(true);
  Q_EMIT changed();
}

void WhoEditsModel::checkAgain() {
  if (const auto program = EditorProgram::fromRaw(rawValue(currentRunsOn(film_))))
    programs().checkSignIn(*program, true);
}

void WhoEditsModel::copyInstallCommand() {
  const auto program = EditorProgram::fromRaw(rawValue(currentRunsOn(film_)));
  if (!program || !film_ || !film_->platform) return;
  film_->platform->setClipboard(EditorStopActions::installCommand(
      *program, EditorStopActions::claudeInstaller(AppPreferences::text("claudeInstaller"))));
}

QString WhoEditsModel::conflictOrder() const {
  return q(AppPreferences::string("conflictOrder"));
}

void WhoEditsModel::setConflictOrder(const QString& order) {
  if (order == conflictOrder()) return;
  AppPreferences::set("conflictOrder", SettingsStore::Value(order.toStdString()));
  Q_EMIT changed();
}

QString WhoEditsModel::conflictSummary() const {
  return q(SettingsKey::conflictSummary(conflictOrder().toStdString()));
}

QVariantList WhoEditsModel::conflictKinds() const {
  QVariantList out;
  for (NoteKind kind : SettingsKey::conflictKinds(conflictOrder().toStdString())) {
    std::string title(enumName(kind));
    title[0] = char(title[0] - 'a' + 'A');
    out.push_back(QVariantMap{{"kind", q(enumName(kind))}, {"title", q(title)}});
  }
  return out;
}

bool WhoEditsModel::conflictIsDefault() const {
  return conflictOrder().toStdString() == SettingsKey::defaultConflictOrder();
}

void WhoEditsModel::moveConflictKind(int from, int to) {
  auto kinds = SettingsKey::conflictKinds(conflictOrder().toStdString());
  const int n = int(kinds.size());
  if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
  const NoteKind moved = kinds[std::size_t(from)];
  kinds.erase(kinds.begin() + from);
  kinds.insert(kinds.begin() + to, moved);
  setConflictOrder(q(SettingsKey::conflictOrderText(kinds)));
}

void WhoEditsModel::restoreConflictOrder() {
  setConflictOrder(q(SettingsKey::defaultConflictOrder()));
}

}  // namespace korvessan
