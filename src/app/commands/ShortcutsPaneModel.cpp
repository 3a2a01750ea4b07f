/*
 * Turns the shortcut table into the grouped rows a settings pane draws, and carries the pane's
 * recording and reset requests back. The free functions filter and group actions straight from a
 * store, and the QObject wraps their results in variant maps for property bindings. The lists are
 * not cached: each read rebuilds them from the current store and query, so one changed signal is
 * enough to refresh everything. That signal is relayed from the recorder and from whichever store
 * is in use, which is why swapping the store must also move the connection.
 */
#include "app/commands/ShortcutsPaneModel.hpp"

#include "app/commands/ShortcutsView.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/PlatformServices.hpp"

#include <QStringList>
#include <QVariantMap>

#include <algorithm>

namespace korvessan {

namespace ShortcutsPaneList {

namespace {

std::string lowered(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
}

// Spaces and tabs only: a line break is part of the query.
std::string_view trimmed(std::string_view text) {
  // The result is a view into the argument and must not outlive it. Text made only of spaces and
  // tabs gives an empty view, which passes() takes as no query.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// With nothing between the caps, Ctrl, Shift and S are found by typing "ctrlshifts" as well as
// "ctrl+shift+s".
std::string bare(const std::vector<std::string>& caps) {
  std::string out;
  for (const auto& c : caps) out += c;
  return out;
}

}  // namespace

// Raises the first letter by ASCII arithmetic ('d' - 'a' + 'A' is 'D'), so a raw room name has to
// begin with a letter from a to z.
std::string roomName(Room room) {
  std::string name(rawValue(room));
  if (!name.empty()) name[0] = char(name[0] - 'a' + 'A');
  return name;
}

bool passes(const ShortcutStore& store, ShortcutAction action, std::string_view query) {
  const std::string q = lowered(trimmed(query));
  if (q.empty()) return true;
  if (lowered(Shortcut::label(action)).find(q) != std::string::npos) return true;
  const auto caps = store.caps(action);
  // An action without a key can be found by its label only.
  if (caps.empty()) return false;
  return lowered(bare(caps)).find(q) != std::string::npos ||
         lowered(Shortcut::keyText(caps)).find(q) != std::string::npos;
}

std::vector<Group> groups(const ShortcutStore& store, std::string_view query, const ShortcutRecorder* recorder) {
  // A null recorder counts as nothing being recorded, so no group gets a note.
  const auto recording = recorder ? recorder->action() : std::nullopt;
  std::vector<Group> out;
  // Walks the enum by number, so changes has to stay the last ShortcutGroup; a group declared
  // after it would not be listed.
  for (int g = 0; g <= int(ShortcutGroup::changes); ++g) {
    Group group{ShortcutGroup(g), std::string(ShortcutsList::title(ShortcutGroup(g))), {}, std::nullopt};
    for (ShortcutAction a : Shortcut::overlayActions()) {
      if (Shortcut::group(a) != group.group || !passes(store, a, query)) continue;
      group.rows.push_back(
          Row{a, std::string(Shortcut::label(a)), store.caps(a), store.isEdited(a), Shortcut::isCustomizable(a)});
    }
    if (group.rows.empty()) continue;
    // Only rows that passed the query are searched, so filtering out the recording action hides
    // its note too.
    const bool shown = recording && std::any_of(group.rows.begin(), group.rows.end(),
                                                [&](const Row& r) { return r.action == *recording; });
    // A pending conflict suppresses the sharing note. The recorder cannot be null here, because
    // shown is true only when one reported an action. The other action must have exactly one room,
    // as the text names just the first.
    if (shown && !recorder->conflict()) {
      if (auto other = store.sharedAcrossRooms(*recording); other && Shortcut::rooms(*other).size() == 1)
        group.note = Note{store.caps(*recording), "also opens " + std::string(Shortcut::label(*other)) + " in " +
                                                      roomName(Shortcut::rooms(*other).front()) +
                                                      ". A key can mean one thing per room."};
    }
    out.push_back(std::move(group));
  }
  return out;
}

}  // namespace ShortcutsPaneList

namespace {

QStringList strings(const std::vector<std::string>& list) {
  QStringList out;
  for (const auto& s : list) out << QString::fromStdString(s);
  return out;
}

QString text(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

}  // namespace

ShortcutsPaneModel::ShortcutsPaneModel(QObject* parent) : QObject(parent) {
  connect(&recorder_, &ShortcutRecorder::actionChanged, this, &ShortcutsPaneModel::changed);
  connect(&recorder_, &ShortcutRecorder::conflictChanged, this, &ShortcutsPaneModel::changed);
  follow();
}

// Cuts the old link before making the new one, so a replaced store no longer refreshes the pane.
// It must run after store_ is assigned, since store() picks the target.
void ShortcutsPaneModel::follow() {
  disconnect(link_);
  link_ = connect(&store(), &ShortcutStore::changed, this, &ShortcutsPaneModel::changed);
}

QObject* ShortcutsPaneModel::app() const {
  return app_.data();
}

void ShortcutsPaneModel::setApp(QObject* app) {
  if (app_ == app) return;
  app_ = app;
  Q_EMIT appChanged();
}

void ShortcutsPaneModel::setStore(ShortcutStore* store) {
  // The recorder was started with the previous store, so it stops before that store is swapped
  // out.
  recorder_.stop();
  store_ = store;
  follow();
  Q_EMIT changed();
}

void ShortcutsPaneModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  Q_EMIT changed();
}

QVariantList ShortcutsPaneModel::groups() const {
  QVariantList out;
  for (const auto& g : ShortcutsPaneList::groups(store(), query_.toStdString(), &recorder_)) {
    QVariantList rows;
    for (const auto& r : g.rows)
      rows.append(QVariantMap{{"action", text(Shortcut::rawValue(r.action))},
                              {"label", QString::fromStdString(r.label)},
                              {"caps", strings(r.caps)},
                              {"edited", r.edited},
                              {"customizable", r.customizable}});
    QVariant note;
    if (g.note) note = QVariantMap{{"caps", strings(g.note->caps)}, {"text", QString::fromStdString(g.note->text)}};
    out.append(QVariantMap{{"group", text(Shortcut::rawValue(g.group))},
                           {"title", QString::fromStdString(g.title)},
                           {"note", note},
                           {"rows", rows}});
  }
  return out;
}

// With a query set, a key change can still alter this list, because passes() searches the caps too
// and rows may come or go.
QVariantList ShortcutsPaneModel::layout() const {
  QVariantList out;
  for (const auto& g : ShortcutsPaneList::groups(store(), query_.toStdString(), nullptr)) {
    QStringList actions;
    for (const auto& r : g.rows) actions << text(Shortcut::rawValue(r.action));
    out.append(QVariantMap{{"group", text(Shortcut::rawValue(g.group))},
                           {"title", QString::fromStdString(g.title)},
                           {"actions", actions}});
  }
  return out;
}

void ShortcutsPaneModel::record(const QString& action) {
  // An unknown raw value or an action whose key is fixed is ignored without any signal.
  if (auto a = Shortcut::fromRaw(action.toStdString()); a && Shortcut::isCustomizable(*a)) recorder_.start(*a, store());
}

QString ShortcutsPaneModel::groupOf(const QString& action) const {
  const auto a = Shortcut::fromRaw(action.toStdString());
  if (!a) return {};
  const auto g = Shortcut::group(*a);
  return g ? text(Shortcut::rawValue(*g)) : QString();
}

// The cast gives null for an unset or destroyed application and also for an object of another
// type; each case returns false without asking.
bool ShortcutsPaneModel::restoreDefaults() {
  auto* app = qobject_cast<AppModel*>(app_.data());
  if (!app) return false;
  return restoreDefaults(app->platform());
}

bool ShortcutsPaneModel::restoreDefaults(PlatformServices& platform) {
  AlertRequest request;
  request.message = "Restore all shortcuts to their defaults?";
  request.buttons = {"Restore Defaults", "Cancel"};
  request.destructive = 0;
  // Zero is the index of the first button, so the order of the two button texts matters. Any other
  // answer leaves the table as it was.
  if (platform.alert(request) != 0) return false;
  // The empty table drops every change at once, and setOverrides alone does not write it; without
  // save() the old keys would stay in the preferences.
  store().setOverrides({});
  store().save();
  return true;
}

}  // namespace korvessan
