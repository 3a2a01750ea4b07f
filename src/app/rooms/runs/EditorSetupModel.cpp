/*
 * Backs the set-up sheet with a program, a start-work flag and a quality held in members: load()
 * reads them, and confirm(), done() or dismiss() write some or all of them back before close().
 * What the sheet shows about installs and sign-ins is worked out on each read from the
 * application-wide EditorPrograms, so it follows discovery without a copy here. The programs
 * watch, the film's derivedChanged and the setters raise the shared changed signal, on which QML
 * reads the getters again. Setting a film runs load(), and discovery that ends later runs it once
 * more.
 */
#include "app/rooms/runs/EditorSetupModel.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/EditorProgramsWatch.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/pieces/EditorStopModel.hpp"
#include "core/support/Resources.hpp"
#include "editor/jobs/EditorJobs.hpp"
#include "editor/runs/EditorStopActions.hpp"
#include "editor/runs/OwnSessionCommands.hpp"

namespace korvessan {

namespace {

// The size is passed along because a string_view need not end in a zero byte.
QString q(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

EditorPrograms& programs() {
  return applicationEditorPrograms();
}

// Goes through the raw text the two types share; a value whose text names no program gives none.
std::optional<EditorProgram> programOf(EditorRunsOn runsOn) {
  return EditorProgram::fromRaw(rawValue(runsOn));
}

}  // namespace

// Filled on the first call and then shared by the whole process, and the reference lets a caller
// replace it. Falls back to the current directory when the executable's folder can't be told.
std::filesystem::path& EditorSetupModel::executableFolder() {
  static std::filesystem::path folder = Resources::executableFolder().value_or(std::filesystem::path("."));
  return folder;
}

EditorSetupModel::EditorSetupModel(QObject* parent) : QObject(parent) {
  // With this as the context object, Qt drops the connection when the model is destroyed, so the
  // lambda can't run on a dead model.
  connect(&EditorProgramsWatch::instance(), &EditorProgramsWatch::changed, this, [this] {
    // Discovery finishing reloads the stored choices once.
    if (programs().checked && !wasChecked_) {
      // While checked stays true, later signals skip load(), which would overwrite a program
      // picked but not yet confirmed.
      wasChecked_ = true;
      load();
    }
    Q_EMIT changed();
  });
}

QObject* EditorSetupModel::film() const {
  return film_.data();
}

void EditorSetupModel::setFilm(QObject* film) {
  // Null or an object of another type casts to null, which clears the film.
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  // The old film may live on, so its links are cut first; otherwise its changes would still redraw
  // the sheet.
  for (auto& link : links_) disconnect(link);
  links_.clear();
  film_ = model;
  if (model) links_.push_back(connect(model, &FilmModel::derivedChanged, this, &EditorSetupModel::changed));
  Q_EMIT filmChanged();
  load();
}

void EditorSetupModel::setOwnSession(bool value) {
  if (value == ownSession_) return;
  ownSession_ = value;
  Q_EMIT changed();
}

QString EditorSetupModel::choice() const {
  return q(choice_.rawValue());
}

void EditorSetupModel::setAsksFirst(bool value) {
  if (value == asksFirst_) return;
  asksFirst_ = value;
  Q_EMIT changed();
}

// The index counts in FilmQuality::allCases while qualityIndex() casts the value itself, so the
// two agree only as long as allCases keeps the order of the values.
void EditorSetupModel::setQualityIndex(int index) {
  if (index < 0 || index >= int(FilmQuality::allCases.size()) || index == qualityIndex()) return;
  quality_ = FilmQuality::allCases[std::size_t(index)];
  Q_EMIT changed();
}

QString EditorSetupModel::qualityDetail() const {
  return q(quality_.detail());
}

bool EditorSetupModel::installed(EditorProgram program) const {
  return programs().install(program).has_value();
}

QString EditorSetupModel::explanation() const {
  // An empty list before discovery has ended doesn't mean that there is no program, so this text
  // waits for checked.
  if (programs().checked && programs().installed().empty())
    return QStringLiteral(
        "The editor is a coding agent on this computer, and Korvessan found none. Install one of these, sign in, "
        "then check again.");
  return QStringLiteral(
      "Korvessan starts the editor on this computer whenever this film has work, and you can pause or stop it "
      "anytime. It uses your own sign-in.");
}

// Doesn't look at checked, so "Check again" also shows before the first discovery has ended. It
// matches confirm(), which refreshes in the same state.
QString EditorSetupModel::primaryTitle() const {
  if (programs().installed().empty()) return QStringLiteral("Check again");
  return "Use " + q(choice_.displayName());
}

QVariantList EditorSetupModel::cards() const {
  QVariantList out;
  EditorPrograms& p = programs();
  auto shown = p.installed();
  // With nothing installed, each known program gets a card that carries its install command.
  if (shown.empty()) shown.assign(EditorProgram::allCases.begin(), EditorProgram::allCases.end());
  const std::string installer = EditorStopActions::claudeInstaller(AppPreferences::text("claudeInstaller"));
  for (EditorProgram program : shown) {
    const auto install = p.install(program);
    QVariantMap card;
    card["program"] = q(program.rawValue());
    card["name"] = q(program.displayName());
    card["installed"] = install.has_value();
    // choice_ falls back to Claude Code when nothing is found, so the install test keeps that card
    // from looking selected.
    card["selected"] = install.has_value() && program == choice_;
    if (install) {
      // Can be true, false or not known; the comparisons with true and false keep an unknown
      // sign-in from showing as signed out.
      const auto signedIn = EditorSetup::signedIn(p, program);
      // A program of version 2.1 that isn't signed in reads "Found · 2.1 · not signed in".
      std::string status = "Found";
      if (install->version) status += " · " + *install->version;
      if (signedIn == true)
        status += " · signed in";
      else if (signedIn == false)
        status += " · not signed in";
      else if (p.couldNotCheck.count(program))
        status += " · couldn’t check sign-in";
      card["status"] = q(status);
      card["alertDot"] = signedIn == false;
      card["checking"] = p.signingIn.count(program) > 0;
    } else {
      card["status"] = QStringLiteral("Not installed");
      card["installCommand"] = q(EditorStopActions::installCommand(program, installer));
    }
    out.push_back(card);
  }
  return out;
}

// A choice that isn't installed gives just the empty kind. A failed check goes before a signed-out
// answer, so the reason shows instead of the sign-in command.
QVariantMap EditorSetupModel::signInStep() const {
  QVariantMap step;
  step["kind"] = QString();
  if (!installed(choice_)) return step;
  EditorPrograms& p = programs();
  const auto reason = p.couldNotCheck.find(choice_);
  const auto signedIn = EditorSetup::signedIn(p, choice_);
  step["checking"] = p.signingIn.count(choice_) > 0;
  step["program"] = q(choice_.rawValue());
  if (reason != p.couldNotCheck.end()) {
    step["kind"] = QStringLiteral("reason");
    step["text"] = q("Korvessan couldn’t check the sign-in: " + reason->second + ". You can start anyway.");
  } else if (signedIn == false) {
    step["kind"] = QStringLiteral("signIn");
    step["text"] =
        q("Open a terminal, run " + std::string(EditorStopActions::signInCommand(choice_)) + ", and sign in.");
  }
  return step;
}

QString EditorSetupModel::ownIntro() const {
  const auto companion = OwnSessionCommands::companionPath(EditorJobs::helperPath(), executableFolder());
  if (OwnSessionCommands::isBundled(companion))
    return QStringLiteral(
        "Add Korvessan’s tools to Claude Code or Codex in a terminal, then ask your editor to open "
        "this film.");
  return QStringLiteral("Install Korvessan’s tools for Claude Code or Codex, then ask your editor to open this film.");
}

QString EditorSetupModel::ownNote() const {
  const auto companion = OwnSessionCommands::companionPath(EditorJobs::helperPath(), executableFolder());
  if (OwnSessionCommands::isBundled(companion)) return {};
  return QStringLiteral(
      "This copy of Korvessan has no korvessan program beside it, so the path below may not exist. Build it with "
      "make.");
}

// The commands are listed even when the companion isn't bundled; ownNote() then warns about their
// path.
QStringList EditorSetupModel::ownCommands() const {
  const auto companion = OwnSessionCommands::companionPath(EditorJobs::helperPath(), executableFolder());
  QStringList out;
  for (const auto& c : OwnSessionCommands::commands(companion, OwnSessionCommands::isBundled(companion)))
    out.push_back(q(c));
  return out;
}

QString EditorSetupModel::editorRequest() const {
  return film_ ? q(film_->editor().editorRequest()) : QString();
}

void EditorSetupModel::load() {
  EditorPrograms& p = programs();
  // Taken before refresh(), so that discovery ending afterwards is seen as a change and loads once
  // more.
  wasChecked_ = p.checked;
  if (!p.checked) p.refresh();
  std::optional<EditorProgram> stored;
  if (film_) stored = programOf(film_->runs().choice().value_or(EditorSetup::runsOn(p)));
  const auto found = p.installed();
  // The stored program counts only while it is installed; a film set to one that is gone opens on
  // the first program found.
  if (stored && installed(*stored))
    choice_ = *stored;
  else if (!found.empty())
    choice_ = found.front();
  else
    choice_ = EditorProgram::claudeCode;
  asksFirst_ = EditorSetup::asksFirst(p);
  // Read from a film once, so the load after discovery keeps a quality picked in the meantime,
  // while the program and the start-work flag are read afresh.
  if (!qualityLoaded_ && film_) {
    quality_ = film_->directing().quality.value_or(EditorSetup::defaultQuality(p));
    qualityLoaded_ = true;
  }
  if (installed(choice_)) p.checkSignIn(choice_, false);
  Q_EMIT changed();
}

void EditorSetupModel::pick(const QString& program) {
  const auto chosen = EditorProgram::fromRaw(program.toStdString());
  if (!chosen || !installed(*chosen) || *chosen == choice_) return;
  choice_ = *chosen;
  Q_EMIT changed();
}

void EditorSetupModel::confirm() {
  EditorPrograms& p = programs();
  // Without a usable program the button only looks again: nothing is stored and the sheet stays
  // open.
  if (p.installed().empty() || !installed(choice_)) {
    p.refresh();
    return;
  }
  if (!film_) return;
  film_->editor().chooseEditor(editorRunsOnFromRaw(choice_.rawValue()).value_or(EditorRunsOn::yourOwn));
  // Start work is stored with the editor programs' settings, under the same key and words as in
  // WhoEditsModel::setAsksFirst().
  EditorSetup::put(p, "editorStartWork", SettingsStore::Value(std::string(asksFirst_ ? "askFirst" : "rightAway")));
  film_->editor().setQuality(quality_);
  p.checkSignIn(choice_, false);
  close();
}

void EditorSetupModel::dismiss() {
  // The film's stored quality is tested, not quality_, so dismissing doesn't replace one the film
  // already has.
  if (film_ && !film_->directing().quality) film_->editor().setQuality(quality_);
  close();
}

// Sets yourOwn whichever card was picked, and leaves the start-work setting as it was.
void EditorSetupModel::done() {
  if (!film_) return;
  film_->editor().chooseEditor(EditorRunsOn::yourOwn);
  film_->editor().setQuality(quality_);
  close();
}

void EditorSetupModel::checkAgain() {
  if (installed(choice_)) programs().checkSignIn(choice_, true);
}

void EditorSetupModel::openTerminal() {
  // The namespace is spelled out because this method's own name hides the free function.
  if (film_) korvessan::openTerminal(*film_);
}

void EditorSetupModel::copy(const QString& text) {
  if (film_ && film_->platform) film_->platform->setClipboard(text.toStdString());
}

// The film is refreshed whether or not a sheet was up, after the callers have stored their
// choices.
void EditorSetupModel::close() {
  if (!film_) return;
  if (film_->sheet()) film_->state().setSheet(std::nullopt);
  film_->refresh(true);
}

}  // namespace korvessan
