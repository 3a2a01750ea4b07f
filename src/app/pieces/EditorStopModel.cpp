/*
 * Presents one stopped run to QML and carries out its buttons. run() picks the run by source_, and
 * the getters ask it afresh on each read, giving empty values when there is none. buttons() hands
 * out ids, which come back through act() and become clipboard text, a settings page, a terminal or
 * a call on the runs model. Copying also sets a short-lived flag that relabels the copy buttons
 * until a timer clears it. Starting the terminal is a free function that finds the program by
 * walking PATH.
 */
#include "app/pieces/EditorStopModel.hpp"

#include "app/kit/Announcer.hpp"
#include "app/kit/QtText.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/ClockTime.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/models/SettingsLink.hpp"
#include "app/pieces/EditorStopped.hpp"
#include "core/support/ChildProcesses.hpp"
#include "editor/runs/EditorStopActions.hpp"

#include <QTimer>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace korvessan {

namespace {

// Tries the PATH entries from left to right and returns the first regular file that this user may
// execute. Symbolic links are followed, and directories are refused although they often carry the
// execute bit. With "/a::/b" it tries /a, skips the empty entry and tries /b.
std::optional<std::filesystem::path> onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view rest(path);
  while (true) {
    const auto colon = rest.find(':');
    // Without a further colon, find() returns npos and substr takes all that is left, so the last
    // entry is tried before the loop ends.
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty()) {
      std::filesystem::path candidate = std::filesystem::path(dir) / name;
      std::error_code ec;
      // The error_code overload makes an unreadable or missing directory count as no match instead
      // of throwing.
      if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

void openTerminal(FilmModel& film) {
  const auto program = onPath("x-terminal-emulator");
  if (!program) {
    film.runsLink().showError("No terminal program was found.");
    return;
  }
  ChildLaunch how;
  how.program = program->string();
  // Without HOME no working directory is set and the choice is left to the launcher.
  how.workingDirectory = std::getenv("HOME") ? std::optional<std::filesystem::path>(std::getenv("HOME")) : std::nullopt;
  // A terminal needs the desktop it opens on and the director's shell.
  how.passEnvironment = {
      "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",          "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "SHELL",
      "TERM",    "COLORTERM",       "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE"};
  how.output = ChildStream::null;
  how.errors = ChildStream::null;
  // A failed launch is shown as the film's error, like a missing program, so callers have no
  // exception derived from std::exception to handle.
  try {
    ChildProcesses::launch(how);
  } catch (const std::exception& e) {
    film.runsLink().showError(e.what());
  }
}

EditorStopModel::EditorStopModel(QObject* parent) : QObject(parent) {}

QObject* EditorStopModel::film() const {
  return film_.data();
}

void EditorStopModel::setFilm(QObject* film) {
  // The cast gives null for a null pointer and for an object of another type, so both detach the
  // model from its film.
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  // The old links go first; otherwise the previous film would keep triggering changed here. The
  // equality check above also prevents linking the same film twice.
  for (auto& link : links_) disconnect(link);
  links_.clear();
  film_ = model;
  if (model) {
    links_.push_back(connect(model, &FilmModel::derivedChanged, this, &EditorStopModel::changed));
    links_.push_back(connect(&model->runsLink(), &FilmRunsLink::editorRunsChanged, this, &EditorStopModel::changed));
  }
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

void EditorStopModel::setSource(const QString& source) {
  if (source == source_) return;
  source_ = source;
  Q_EMIT sourceChanged();
  Q_EMIT changed();
}

void EditorStopModel::setInTurnover(bool value) {
  if (value == inTurnover_) return;
  inTurnover_ = value;
  Q_EMIT sourceChanged();
  Q_EMIT changed();
}

// Just the exact text "pausedByQuit" selects that run; another value behaves like "current". The
// current run counts only once it has failed, so this stays empty while a run is working.
std::optional<EditorRun> EditorStopModel::run() const {
  if (!film_) return std::nullopt;
  if (source_ == "pausedByQuit") return film_->runs().pausedByQuit();
  auto run = film_->runs().current();
  if (!run || run->state != EditorRunState::failed) return std::nullopt;
  return run;
}

QString EditorStopModel::heading() const {
  const auto r = run();
  return r ? q(EditorStopped::title(*r)) : QString();
}

QString EditorStopModel::body() const {
  const auto r = run();
  return r ? q(film_->runs().stopBody(*r, film_->runsLink())) : QString();
}

bool EditorStopModel::mono() const {
  const auto r = run();
  return r && r->reason == EditorRunReason::programQuit;
}

QString EditorStopModel::program() const {
  const auto r = run();
  return r ? q(std::string(EditorStopActions::programOf(*r).rawValue())) : QString();
}

QString EditorStopModel::time() const {
  const auto r = run();
  // A run with no recorded end falls back to the time of its last update.
  return r ? q(clockTime(r->endedAt.value_or(r->updatedAt))) : QString();
}

QVariantList EditorStopModel::buttons() const {
  QVariantList out;
  const auto r = run();
  if (!r) return out;
  const auto open = film_->runsLink().openTurnover();
  // True when the run belongs to the turnover that is open now. With none open, or a run without a
  // turnover, it is false, so two missing ids do not count as a match.
  const bool own = open && r->turnoverID && *r->turnoverID == open->id;
  for (const auto& b : EditorStopActions::buttons(r->reason, inTurnover_, own)) {
    const bool copies = b.action == EditorStopActions::Action::copyInstall ||
                        b.action == EditorStopActions::Action::copyUpdate ||
                        b.action == EditorStopActions::Action::copyDetails;
    QVariantMap m;
    m["id"] = q(b.id);
    // There is one flag for the whole row, so if it holds several copy buttons they all read
    // "Copied" together. The ids stay the same, and a press still works meanwhile.
    m["label"] = copies && copied_ ? QStringLiteral("Copied") : q(b.label);
    m["kind"] = b.ghost ? QStringLiteral("ghost") : QStringLiteral("normal");
    m["icon"] = b.action == EditorStopActions::Action::openTerminal ? QStringLiteral("terminal")
                : b.action == EditorStopActions::Action::tryAgain   ? QStringLiteral("arrow.uturn.backward")
                                                                    : QString();
    out.push_back(m);
  }
  return out;
}

void EditorStopModel::copy(const std::string& text) {
  if (film_ && film_->platform) film_->platform->setClipboard(text);
  copied_ = true;
  Q_EMIT copiedChanged();
  Q_EMIT changed();
  // Passing this as context drops the callback if the model is destroyed first. Timers are not
  // restarted: after copies at 0 and 1000 ms, the mark goes at 1600.
  QTimer::singleShot(copiedMilliseconds, this, [this] {
    copied_ = false;
    Q_EMIT copiedChanged();
    Q_EMIT changed();
  });
}

void EditorStopModel::act(const QString& id) {
  // The run is looked up again at the moment of the press, so a button left over from a run that
  // has since gone does nothing. Unknown ids fall through the chain without effect.
  const auto r = run();
  if (!r || !film_) return;
  FilmModel& film = *film_;
  RunsFilm& link = film.runsLink();
  EditorRunsModel& runs = film.runs();
  const EditorProgram program = EditorStopActions::programOf(*r);
  const std::string which = id.toStdString();
  if (which == "copyInstall") {
    copy(EditorStopActions::installCommand(
        program, EditorStopActions::claudeInstaller(AppPreferences::text("claudeInstaller"))));
  } else if (which == "copyUpdate") {
    // The command can depend on where the program is installed, so its path is passed along when
    // an install is found.
    const auto install = film.runs().programs().install(program);
    copy(program.updateCommand(install ? std::optional(install->path) : std::nullopt));
  } else if (which == "copyDetails") {
    copy(EditorStopActions::details(*r));
  } else if (which == "chooseEditor" || which == "changeLimit") {
    SettingsLink::open(film, "engines", std::nullopt);
  } else if (which == "openTerminal") {
    openTerminal(film);
  } else if (which == "tryAgain") {
    runs.retry(link, "Try again. Continue where you stopped.");
  } else if (which == "continueWithoutServices") {
    runs.retry(link, "Continue without making anything with a service. Use the footage.");
  } else if (which == "takeBack") {
    runs.takeTurnoverBack(link);
  } else if (which == "resume") {
    // Lifts the pause through the same switch that the activity popover uses, where the two retry
    // branches ask the runs model instead.
    film.editor().setEditorPaused(false);
  } else if (which == "notNow") {
    runs.dismissQuitBanner(link);
  } else if (which == "start") {
    runs.start(link);
  }
}

void EditorStopModel::announce() {
  if (present()) Announcer::current().announce((heading() + " " + body()).toStdString());
}

// With no command to pick out, the whole text goes into "before" and the other pieces stay empty,
// so joining the three still gives the full text. An unknown program name is treated as
// claudeCode.
QVariantMap EditorStopModel::styled(const QString& text, const QString& program) {
  const auto p = EditorProgram::fromRaw(program.toStdString()).value_or(EditorProgram::claudeCode);
  const auto parts = EditorStopActions::styled(text.toStdString(), p);
  QVariantMap m;
  m["styled"] = parts.has_value();
  m["before"] = parts ? q(parts->before) : text;
  m["command"] = parts ? q(parts->command) : QString();
  m["after"] = parts ? q(parts->after) : QString();
  return m;
}

}  // namespace korvessan
