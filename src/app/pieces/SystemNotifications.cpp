/*
 * Decides where an event of the film is shown, and turns finished export jobs into such an event.
 * follow() ties the open film's signals to this: the end of a screening reposts what was held, a
 * job change runs DeliveryWatch::check(), and a new turnover count asks for permission. A finished
 * batch leaves through the film's onNotify. The state sits in function-local statics without a
 * lock, which is why one thread must make all the calls.
 */
#include "app/pieces/SystemNotifications.hpp"

#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStandardPaths>

#include <gio/gio.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace korvessan {

namespace {

struct State {
  std::optional<SystemNotifications::Desktop> desktop;
  std::vector<SystemNotifications::Held> held;
  // Turns null when the film is destroyed, so a new film at the same address is not taken for the
  // one already followed.
  QPointer<FilmModel> followed;
  std::vector<QMetaObject::Connection> links;
  // The count last seen for the followed film; a change signal that leaves it the same asks for
  // nothing.
  int turnovers = 0;
};

State& state() {
  static State s;
  return s;
}

std::string filmPath(FilmModel* film) {
  return film && film->runtime() ? film->runtime()->store().url().string() : "";
}

}  // namespace

namespace SystemNotifications {

void setDesktop(Desktop desktop) {
  state().desktop = std::move(desktop);
}

void install(AppModel& app, Desktop desktop) {
  setDesktop(std::move(desktop));
  // Captures nothing: post() looks the desktop up at each event, so one replaced later takes
  // effect without binding this again.
  app.poster = [](FilmModel& film, const std::string& title, const std::string& body, const std::string& key) {
    post(title, body, key, &film);
  };
}

void follow(AppModel& app) {
  auto bind = [&app] {
    auto& s = state();
    FilmModel* film = app.film();
    // The signal may come with the film unchanged; connecting again would run each handler twice.
    if (film == s.followed.data()) return;
    // An earlier film may still be alive, and its signals must no longer release or count anything
    // here.
    for (auto& link : s.links) QObject::disconnect(link);
    s.links.clear();
    s.followed = film;
    if (!film) return;
    // Taken before connecting, so a film opened with 3 turnovers asks only once that number
    // changes. Going from 0 to 1 asks; going from 1 to 0 does not.
    s.turnovers = int(film->turnovers().size());
    QPointer<FilmModel> f(film);
    s.links.push_back(QObject::connect(&film->screenings(), &FilmScreenings::watchingCutChanged, film, [f] {
      // The signal also comes when a screening begins; only its end releases.
      if (f && !f->screenings().watchingCut()) releaseHeld(f);
    }));
    s.links.push_back(QObject::connect(&film->state(), &FilmState::jobsChanged, film, [f] {
      if (f) DeliveryWatch::check(*f);
    }));
    s.links.push_back(QObject::connect(&film->state(), &FilmState::turnoversChanged, film, [f] {
      if (!f) return;
      const int count = int(f->turnovers().size());
      if (count != state().turnovers && count >= 1) requestPermissionIfNeeded();
      state().turnovers = count;
    }));
    // Notes exports already running when the film opens. Those that ended earlier were never seen
    // running and are not announced.
    DeliveryWatch::check(*film);
  };
  QObject::connect(&app, &AppModel::filmChanged, &app, bind);
  bind();
}

// The checks run in order of precedence: switched off, held, toast, desktop. A held entry goes
// through all of them again when released, so a kind switched off in the meantime is dropped then.
void post(const std::string& title, const std::string& body, const std::string& key, FilmModel* film) {
  if (AppPreferences::boolean(key) == false) return;
  if (film && AppPreferences::flag("holdDuringScreening") && film->screenings().watchingCut()) {
    // The film is not stored with the entry; releaseHeld() supplies it.
    state().held.push_back({title, body, key});
    return;
  }
  const Room room = key == "notifyDelivery" ? Room::finish : Room::cut;
  auto& desktop = state().desktop;
  // Without a film or a focus test there is no room to compare, and the event goes on to the
  // desktop even if the window has the focus.
  if (film && desktop && desktop->mainWindowFocused && desktop->mainWindowFocused() && film->room() == room) {
    // A cut that is ready says so in the room already.
    if (film->layers().toast() && key == "notifyCutReady") return;
    Toast toast = Toast::make(title, body);
    toast.editor = key != "notifyDelivery";
    film->layers().setToast(std::move(toast));
    return;
  }
  if (!desktop || !desktop->notify) return;
  NotificationRequest request{title, body, {}};
  // The hints carry the kind, the room and the film's path with the request; the path is empty
  // when there is no film or it has no runtime.
  request.hints["key"] = key;
  request.hints["room"] = room == Room::finish ? "finish" : "cut";
  request.hints["film"] = filmPath(film);
  if (AppPreferences::string("notificationSound") == "none")
    request.hints["suppress-sound"] = "true";
  else
    request.hints["sound-name"] = "message-new-instant";
  desktop->notify(request);
}

void releaseHeld(FilmModel* film) {
  // Taken out first because post() may hold an entry again, and appending to the list being walked
  // would invalidate the loop.
  auto held = std::move(state().held);
  state().held.clear();
  for (const auto& h : held) post(h.title, h.body, h.key, film);
}

const std::vector<Held>& held() {
  return state().held;
}

void requestPermission(std::function<void()> then) {
  auto& desktop = state().desktop;
  if (!desktop || !desktop->serverInformation) return;
  // An empty `then` is allowed, as requestPermissionIfNeeded() passes one: the server is still
  // asked, and nothing follows.
  desktop->serverInformation([then = std::move(then)] {
    if (then) then();
  });
}

void requestPermissionIfNeeded() {
  requestPermission({});
}

bool openSystemSettings() {
  auto program = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
  if (program.isEmpty()) return false;
  ChildLaunch how;
  how.program = program.toStdString();
  how.arguments = {"notifications"};
  // The variables through which a desktop program finds its display and the session bus.
  how.passEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP"};
  how.output = how.errors = ChildStream::null;
  try {
    ChildProcesses::launch(how);
  } catch (const std::exception& e) {
    KorvessanLog::warning(std::string("The notification settings didn’t open: ") + e.what(), "app");
    return false;
  }
  // The program was launched; whether its window appeared is not known here.
  return true;
}

bool deniedByDesktop() {
  return deniedByDesktop(applicationSchema);
}

// Looks the schema up before opening it, since GLib ends the process when settings are created for
// a schema that isn't installed or a key is read that the schema lacks. A missing source, schema
// or key therefore counts as not denied.
bool deniedByDesktop(const char* schemaID) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return false;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaID, TRUE);
  if (!schema) return false;
  bool denied = false;
  // The schema is relocatable; one fixed elsewhere is not the per-application switch.
  const char* fixed = g_settings_schema_get_path(schema);
  // `fixed` is null for a relocatable schema, which accepts our path. GLib refuses a path that
  // differs from a schema's fixed one.
  if (g_settings_schema_has_key(schema, "enable") && (!fixed || std::string_view(fixed) == applicationPath)) {
    // A fresh object each time: the backend holds the current value, so
    // nothing is missed between checks.
    GSettings* settings = g_settings_new_full(schema, nullptr, applicationPath);
    denied = !g_settings_get_boolean(settings, "enable");
    g_object_unref(settings);
  }
  // The lookup handed over a reference of its own, dropped here on both paths. The default source
  // is only borrowed and is not released.
  g_settings_schema_unref(schema);
  return denied;
}

void reset() {
  auto& s = state();
  s.desktop.reset();
  s.held.clear();
  for (auto& link : s.links) QObject::disconnect(link);
  s.links.clear();
  // With no film followed, the next bind connects even the same film anew and counts its turnovers
  // afresh.
  s.followed = nullptr;
}

}  // namespace SystemNotifications

namespace ScreeningCopy {
// Handed out by reference, and check() reads it on each call, so an id added while its job is
// already running still counts.
std::set<std::string>& jobIDs() {
  static std::set<std::string> ids;
  return ids;
}
}  // namespace ScreeningCopy

namespace DeliveryWatch {

namespace {
// One batch in progress: `running` holds the exports seen unfinished, `finished` the paths of
// those completed since the last notification.
struct Watch {
  QPointer<FilmModel> watching;
  std::set<std::string> running;
  std::vector<std::string> finished;
};
Watch& watch() {
  static Watch w;
  return w;
}
}  // namespace

// A file whose size can't be read adds nothing to the sum but still counts: three paths with one
// missing give "3 files" and the size of two. The error code overload keeps such a file from
// throwing.
std::string body(const std::vector<std::string>& paths) {
  qint64 total = 0;
  for (const auto& path : paths) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (!ec) total += qint64(size);
  }
  const auto n = paths.size();
  auto size = QLocale::system().formattedDataSize(total, 1, QLocale::DataSizeSIFormat).toStdString();
  return std::to_string(n) + (n == 1 ? " file, " : " files, ") + size + ".";
}

// Reports once no watched export is left running. With A and B running, A's completion only stores
// its path; when B then fails, one notification goes out for A's single file.
void check(FilmModel& film) {
  auto& w = watch();
  // A batch belongs to one film; paths gathered for another must not be announced under this one's
  // name.
  if (w.watching.data() != &film) {
    w.watching = &film;
    w.running.clear();
    w.finished.clear();
  }
  const auto& skipped = ScreeningCopy::jobIDs();
  for (const auto& job : film.jobs()) {
    if (job.kind != "export") continue;
    // Listed after the watch first saw it running, it must not hold the batch.
    if (skipped.count(job.id)) {
      w.running.erase(job.id);
      continue;
    }
    if (!job.isTerminal()) {
      w.running.insert(job.id);
      continue;
    }
    // Nothing to erase means the job was never seen running or was dealt with on an earlier call,
    // so each is counted once.
    if (!w.running.erase(job.id)) continue;
    // A failed export has left `running` by now and no longer delays the batch, but adds no path.
    if (job.status == "completed" && job.result && job.result->is_object()) {
      auto path = job.result->find("path");
      if (path != job.result->end() && path->is_string()) w.finished.push_back(path->get<std::string>());
    }
  }
  if (!w.running.empty() || w.finished.empty()) return;
  auto paths = std::move(w.finished);
  // Emptied before notifying, so a check() entered from the callback would not report the batch
  // again.
  w.finished.clear();
  const std::string name = film.project() ? film.project()->name : "Film";
  if (film.onNotify) film.onNotify(name + " is delivered", body(paths), "notifyDelivery");
}

}  // namespace DeliveryWatch
}  // namespace korvessan
