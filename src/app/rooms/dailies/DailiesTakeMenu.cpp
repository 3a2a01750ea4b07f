// The take menu's items, their shown and enabled rules, and their actions.

#include "app/rooms/dailies/DailiesTakeMenu.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QVariantMap>

#include <algorithm>

namespace korvessan {

namespace DailiesTakeMenu {

namespace {

// Keeps the order of the ids and drops those the film has no take for, so the result can be
// shorter than ids or empty.
std::vector<TakeInfo> logged(const FilmModel& film, const std::vector<std::string>& ids) {
  std::vector<TakeInfo> out;
  for (const auto& id : ids) {
    auto found = film.dailies().takes.find(id);
    if (found != film.dailies().takes.end()) out.push_back(found->second);
  }
  return out;
}

}  // namespace

// An item's place in this list is the id the view hands back, and pick() looks it up in a list
// built the same way. Some items are there only under conditions, so an index has meaning only for
// the same ids and film state. Rules on circles and usability look at the logged takes, the others
// at the raw ids.
std::vector<Item> items(FilmModel& film, const std::vector<std::string>& ids) {
  const auto takes = logged(film, ids);
  const bool any = !takes.empty();
  // std::all_of is true over nothing, so without the test for any takes, ids the film doesn't know
  // would read "Uncircle" and "Usable Again".
  const bool allCircled = any && std::all_of(takes.begin(), takes.end(), [](const TakeInfo& t) { return t.circled; });
  const bool allUnusable = any && std::all_of(takes.begin(), takes.end(), [](const TakeInfo& t) { return t.unusable; });
  std::vector<Item> out;
  // One usable take among several is enough to keep this enabled: of three takes with two set
  // aside, it can still be chosen.
  out.push_back({Action::circle, allCircled ? "Uncircle" : "Circle", !allUnusable});
  out.push_back({Action::play, "Play", ids.size() == 1});
  out.push_back({Action::move, "Move to Scene", true});
  out.push_back({Action::usable, allUnusable ? "Usable Again" : "Not Usable", true});
  // A single failed take in the selection brings the item up; run() then retries just the failed
  // ones.
  if (std::any_of(ids.begin(), ids.end(),
                  [&](const std::string& id) { return film.index().state(id) == IndexState::failed; }))
    out.push_back({Action::tryAgain, "Try Again", true});
  // The synced sound and the transcript belong to one take, so a selection of several shows none
  // of these items.
  if (ids.size() == 1) {
    if (const SyncGroup* group = film.dailies().syncGroup(ids.front())) {
      // Shown but disabled on the take whose sound the group already uses.
      out.push_back({Action::useSound, "Use This Take’s Sound", group->soundAssetID != ids.front(), true});
      out.push_back({Action::notInSync, "Not in Sync", true});
    }
    const auto asset = film.queries().asset(ids.front());
    if (asset && !asset->audio.empty()) out.push_back({Action::transcribe, "Transcribe Again", true});
  }
  out.push_back({Action::reveal, "Show in Files", true, true});
  return out;
}

// Like the items, scenes are chosen by their place in this list, so pickScene() must build it with
// the same ids.
std::vector<SceneItem> scenes(const FilmModel& film, const std::vector<std::string>& ids) {
  const auto takes = logged(film, ids);
  // Sorts a copy, since the film's own list must keep its order. The sort is stable, so scenes
  // with equal numbers stay in the film's order.
  std::vector<DailiesScene> sorted = film.dailies().scenes;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const DailiesScene& a, const DailiesScene& b) { return a.number < b.number; });
  std::vector<SceneItem> out;
  for (const auto& scene : sorted) {
    // A scene is disabled only when the whole selection is in it already. With one take in scene 3
    // and one in scene 5, both stay enabled, as each would still gain a take. With no logged takes
    // every scene is disabled.
    const bool allThere =
        std::all_of(takes.begin(), takes.end(), [&](const TakeInfo& t) { return t.sceneID == scene.id; });
    out.push_back({scene.id, scene.label(), !takes.empty() && !allThere});
  }
  // No scene id means taking the takes out of their scenes; this entry is enabled whatever the
  // selection.
  out.push_back({std::nullopt, "Unsorted", true, true});
  return out;
}

// The single-take actions test the count again here, so a call that didn't come through items()
// with several ids does nothing for them.
void run(FilmModel& film, const std::vector<std::string>& ids, Action action) {
  FilmDailies log(film);
  switch (action) {
    case Action::circle:
      log.toggleCircles(ids);
      break;
    case Action::usable:
      log.toggleUnusable(ids);
      break;
    case Action::tryAgain:
      for (const auto& id : ids) {
        auto found = film.index().states().find(id);
        // A selection may mix takes in different states; those that didn't fail are left as they
        // are.
        if (found != film.index().states().end() && found->second == IndexState::failed) film.index().retry(id, film);
      }
      break;
    case Action::useSound:
      if (ids.size() == 1) film.sync().useSyncSound(ids.front());
      break;
    case Action::notInSync:
      if (ids.size() != 1 || !film.runtime()) break;
      try {
        film.runtime()->store().dailies().unsync(ids.front());
      } catch (const std::exception& e) {
        // A failure in the store goes to the film's error text instead of leaving this function,
        // and the refresh below runs either way.
        film.state().setError(std::string(e.what()));
      }
      film.refresh(true);
      break;
    case Action::transcribe:
      if (ids.size() == 1) film.index().transcribeAgain(ids.front(), film);
      break;
    case Action::reveal:
      log.revealTakes(ids);
      break;
    case Action::play:
    case Action::move:
      break;
  }
}

void move(FilmModel& film, const std::vector<std::string>& ids, const std::optional<std::string>& sceneID) {
  FilmDailies(film).moveTakes(ids, sceneID);
}

}  // namespace DailiesTakeMenu

QObject* DailiesTakeMenuModel::filmObject() const {
  return film_.data();
}

void DailiesTakeMenuModel::setFilmObject(QObject* film) {
  // An object of another type casts to null and so clears the film, which leaves the menu empty.
  auto* model = qobject_cast<FilmModel*>(film);
  if (film_ == model) return;
  film_ = model;
  Q_EMIT changed();
}

void DailiesTakeMenuModel::setIDs(const QStringList& ids) {
  if (ids_ == ids) return;
  ids_ = ids;
  Q_EMIT changed();
}

std::vector<std::string> DailiesTakeMenuModel::list() const {
  std::vector<std::string> out;
  for (const QString& id : ids_) out.push_back(id.toStdString());
  return out;
}

QVariantList DailiesTakeMenuModel::entries() const {
  QVariantList out;
  if (!film_) return out;
  int at = 0;
  for (const auto& item : DailiesTakeMenu::items(*film_, list())) {
    QVariantMap e;
    e["title"] = QString::fromStdString(item.title);
    // Counts every item, disabled ones too, so that the id equals the item's index in items().
    e["id"] = at++;
    e["enabled"] = item.enabled;
    e["separatorBefore"] = item.separatorBefore;
    // The submenu is built from the same ids as its parent entry.
    if (item.action == DailiesTakeMenu::Action::move) e["entries"] = sceneEntries();
    out << e;
  }
  return out;
}

QVariantList DailiesTakeMenuModel::sceneEntries() const {
  QVariantList out;
  if (!film_) return out;
  int at = 0;
  for (const auto& item : DailiesTakeMenu::scenes(*film_, list())) {
    QVariantMap e;
    e["title"] = QString::fromStdString(item.title);
    // Apart from the menu's own entries, which are numbers.
    e["id"] = QVariantMap{{"scene", at++}};
    e["enabled"] = item.enabled;
    e["separatorBefore"] = item.separatorBefore;
    out << e;
  }
  return out;
}

// The list is built again here, so the range and the enabled state are judged by the film as it is
// now, not as it was when the menu opened.
QString DailiesTakeMenuModel::pick(int index) {
  if (!film_) return {};
  const auto items = DailiesTakeMenu::items(*film_, list());
  if (index < 0 || size_t(index) >= items.size() || !items[size_t(index)].enabled) return {};
  const auto action = items[size_t(index)].action;
  if (action == DailiesTakeMenu::Action::play) return "play";
  if (action == DailiesTakeMenu::Action::move) return "move";
  DailiesTakeMenu::run(*film_, list(), action);
  return {};
}

// Unsorted passes the same checks as a scene and hands on an empty scene id.
void DailiesTakeMenuModel::pickScene(int index) {
  if (!film_) return;
  const auto scenes = DailiesTakeMenu::scenes(*film_, list());
  if (index < 0 || size_t(index) >= scenes.size() || !scenes[size_t(index)].enabled) return;
  DailiesTakeMenu::move(*film_, list(), scenes[size_t(index)].sceneID);
}

}  // namespace korvessan
