/*
 * Builds the list of shortcuts for the room the film is in, and closes that list or leads from it
 * to the settings. Actions that do not work in the current room stay in the list but are dimmed,
 * with a tooltip naming the rooms where they do. The view always reads the shared store, and
 * announces a change when the store, the film's derived state, the film itself or the query
 * changes. Its groups are rebuilt on each read.
 */
#include "app/commands/ShortcutsView.hpp"

#include "app/commands/CommandMatcher.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/SettingsLink.hpp"

#include <QString>

#include <algorithm>

namespace korvessan {

namespace ShortcutsList {

namespace {

std::string lowered(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
}

// Spaces part the caps here, as in "Ctrl Shift S"; the same text serves the search and the spoken
// row.
std::string joined(const std::vector<std::string>& caps) {
  std::string out;
  for (const auto& c : caps) out += (out.empty() ? "" : " ") + c;
  return out;
}

}  // namespace

std::string_view title(ShortcutGroup group) {
  switch (group) {
    case ShortcutGroup::everywhere:
      return "Everywhere";
    case ShortcutGroup::playback:
      return "Playback";
    case ShortcutGroup::screening:
      return "Watching and notes";
    case ShortcutGroup::script:
      return "Script";
    case ShortcutGroup::dailies:
      return "Dailies";
    case ShortcutGroup::changes:
      return "Answers";
  }
  return {};
}

// Walks allRooms rather than the action's own list, so the names come in one fixed order whatever
// order the action declares. Each raw name must be non-empty and begin with a lower case ASCII
// letter.
std::string roomNames(ShortcutAction action) {
  std::string out;
  for (Room room : allRooms) {
    const auto& rooms = Shortcut::rooms(action);
    if (std::find(rooms.begin(), rooms.end(), room) == rooms.end()) continue;
    std::string name(rawValue(room));
    name[0] = char(name[0] - 'a' + 'A');
    out += (out.empty() ? "" : ", ") + name;
  }
  return out;
}

std::vector<Group> groups(const ShortcutStore& store, Room room, std::string_view query) {
  const std::string q = lowered(CommandMatcher::trimmed(query));
  std::vector<Group> out;
  for (int g = 0; g <= int(ShortcutGroup::changes); ++g) {
    Group group{ShortcutGroup(g), std::string(title(ShortcutGroup(g))), {}};
    for (ShortcutAction a : Shortcut::overlayActions()) {
      if (Shortcut::group(a) != group.group) continue;
      Row row{a, std::string(Shortcut::label(a)), store.caps(a), store.isEdited(a), false, {}, {}};
      const std::string caps = joined(row.caps);
      // A row stays when its label or its caps contain the query. For Ctrl and K the searched text
      // is "ctrl k", so "ctrl+k" does not match it.
      if (!q.empty() && lowered(row.label).find(q) == std::string::npos && lowered(caps).find(q) == std::string::npos)
        continue;
      const auto& rooms = Shortcut::rooms(a);
      row.dimmed = std::find(rooms.begin(), rooms.end(), room) == rooms.end();
      if (row.dimmed) row.tooltip = "Works in " + roomNames(a);
      row.spoken = row.label + ", " + caps;
      group.rows.push_back(std::move(row));
    }
    if (!group.rows.empty()) out.push_back(std::move(group));
  }
  return out;
}

}  // namespace ShortcutsList

ShortcutsView::ShortcutsView(QObject* parent) : QObject(parent) {
  connect(&ShortcutStore::shared(), &ShortcutStore::changed, this, &ShortcutsView::changed);
}

QObject* ShortcutsView::filmObject() const {
  return film_.data();
}

// An object that is not a FilmModel counts as no film, which leaves the list empty. The link to
// the previous film is cut first, so its changes no longer reach this view.
void ShortcutsView::setFilmObject(QObject* object) {
  auto* film = qobject_cast<FilmModel*>(object);
  if (film_ == film) return;
  QObject::disconnect(link_);
  film_ = film;
  if (film) link_ = connect(film, &FilmModel::derivedChanged, this, &ShortcutsView::changed);
  Q_EMIT changed();
}

void ShortcutsView::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  Q_EMIT changed();
}

QVariantList ShortcutsView::groups() const {
  QVariantList out;
  // Without a film there is no current room to judge the rows against.
  if (!film_) return out;
  for (const auto& g : ShortcutsList::groups(ShortcutStore::shared(), film_->room(), query_.toStdString())) {
    QVariantList rows;
    for (const auto& r : g.rows) {
      QStringList caps;
      for (const auto& c : r.caps) caps << QString::fromStdString(c);
      rows.append(QVariantMap{{"label", QString::fromStdString(r.label)},
                              {"caps", caps},
                              {"edited", r.edited},
                              {"dimmed", r.dimmed},
                              {"tooltip", QString::fromStdString(r.tooltip)},
                              {"spoken", QString::fromStdString(r.spoken)}});
    }
    out.append(QVariantMap{{"title", QString::fromStdString(g.title)}, {"rows", rows}});
  }
  return out;
}

void ShortcutsView::close() {
  if (film_) film_->layers().setShowShortcuts(false);
}

void ShortcutsView::openSettings() {
  AppPreferences::set("settingsTab", std::string("shortcuts"));
  // The film is held in a guarded copy and tested again after close(), because hiding the list may
  // reset film_ or end the film. The tab preference is written before either step, so it is in
  // place when the settings open.
  QPointer<FilmModel> film = film_;
  close();
  if (film) SettingsLink::open(*film, "shortcuts", std::nullopt);
}

}  // namespace korvessan
