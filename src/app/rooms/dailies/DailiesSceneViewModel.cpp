// A scene's take grid: which takes show in which blocks, the header's texts
// and counts, the cards' texts, and drops into the scene.

#include "app/rooms/dailies/DailiesSceneViewModel.hpp"
#include "app/models/DailiesFormat.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"

#include "app/kit/QtText.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

// Uses the singular form for exactly 1, so zero reads "0 takes".
std::string count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The separator depends on whether any text has been written yet, not on position, so empty parts
// at the front leave no stray separator: {"", "A", "B"} with ", " gives "A, B".
std::string joined(const std::vector<std::string>& parts, const std::string& with) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : with) + part;
  return out;
}

// An asset the film can't find counts as 0 seconds. A duration that is not a number is passed on
// as it is, so callers that sort or round it must guard against that themselves.
double assetLength(const FilmModel& film, const std::string& assetID) {
  const auto asset = film.queries().asset(assetID);
  return asset ? asset->duration.seconds() : 0;
}

}  // namespace

DailiesSceneViewModel::DailiesSceneViewModel(QObject* parent) : DailiesGridKeys(parent) {
  // Listens to its own changed signal and rebuilds the blocks, but passes on layoutChanged only
  // when they differ from the last ones. Blocks hold take ids and setup texts, not card state, so
  // circling a take under the "all" filter leaves the layout alone, while under "circled" it can
  // alter it.
  connect(this, &DailiesGridKeys::changed, this, [this] {
    QVariantList next = groupList();
    if (next == layout_) return;
    layout_ = std::move(next);
    Q_EMIT layoutChanged();
  });
}

// The filter and switches are reset on the fields directly, since each setter would emit changed
// while the rest of the state still belonged to the previous scene.
void DailiesSceneViewModel::setSceneID(const QString& id) {
  if (sceneID_ == id.toStdString()) return;
  sceneID_ = id.toStdString();
  // Another scene starts afresh.
  filter_ = Filter::all;
  hideUnusable_ = longestFirst_ = false;
  setPicking({});
  // Must follow the reset of the picks above, which would otherwise discard the take that the
  // frozen preview wants selected.
  if (frozen().selectedTakeID) pickOnly(*frozen().selectedTakeID);
  Q_EMIT changed();
}

void DailiesSceneViewModel::setFilter(Filter filter) {
  if (filter_ == filter) return;
  filter_ = filter;
  Q_EMIT changed();
}

QString DailiesSceneViewModel::filterName() const {
  switch (filter_) {
    case Filter::circled:
      return "circled";
    case Filter::suggested:
      return "suggested";
    default:
      return "all";
  }
}

// The reverse of filterName. A name it doesn't know falls back to showing all takes.
void DailiesSceneViewModel::setFilterName(const QString& name) {
  setFilter(name == "circled" ? Filter::circled : name == "suggested" ? Filter::suggested : Filter::all);
}

void DailiesSceneViewModel::setHideUnusable(bool on) {
  if (hideUnusable_ == on) return;
  hideUnusable_ = on;
  Q_EMIT changed();
}

void DailiesSceneViewModel::setLongestFirst(bool on) {
  if (longestFirst_ == on) return;
  longestFirst_ = on;
  Q_EMIT changed();
}

double DailiesSceneViewModel::length(const std::string& assetID) const {
  return film_ ? assetLength(*film_, assetID) : 0;
}

// The takes that pass the hide switch and the filter, still grouped by setup. The two tests add
// up: with both on, a take must be usable and circled (or suggested) to stay. The grid's blocks,
// order() and emptyText() all build on this, so they agree on what is shown.
std::vector<DailiesSetupGroup> DailiesSceneViewModel::groups() const {
  if (!film_) return {};
  std::vector<DailiesSetupGroup> shown;
  // Each group is taken by value because its takes are replaced below with the ones kept.
  for (auto group : FilmDailies(*film_).dailiesSetups(sceneID_)) {
    std::vector<TakeInfo> kept;
    for (const auto& take : group.takes) {
      if (hideUnusable_ && take.unusable) continue;
      if (filter_ == Filter::circled && !take.circled) continue;
      if (filter_ == Filter::suggested && !take.suggestion) continue;
      kept.push_back(take);
    }
    if (longestFirst_) {
      // A length that is not a number sorts as none.
      auto key = [this](const TakeInfo& t) {
        const double s = length(t.assetID);
        // A NaN compares false with everything, which would break the consistent ordering
        // std::stable_sort requires, so it becomes 0 before comparing.
        return std::isnan(s) ? 0.0 : s;
      };
      // Sorts within one setup, never across setups. Being stable, it keeps takes of equal length
      // in their earlier order: lengths 4, NaN, 9, 4 come out as 9, 4, 4, NaN.
      std::stable_sort(kept.begin(), kept.end(), [&](const TakeInfo& a, const TakeInfo& b) { return key(a) > key(b); });
    }
    // A setup with nothing left is dropped whole, so the grid gets no heading without cards.
    if (kept.empty()) continue;
    group.takes = std::move(kept);
    shown.push_back(std::move(group));
  }
  return shown;
}

std::vector<std::string> DailiesSceneViewModel::order() const {
  std::vector<std::string> out;
  for (const auto& group : groups())
    for (const auto& take : group.takes) out.push_back(take.assetID);
  return out;
}

// Looks at the scene's takes before any filter, which lets emptyText tell a scene with no takes
// from one whose takes are all hidden.
bool DailiesSceneViewModel::available() const {
  return film_ && !FilmDailies(*film_).dailiesTakes(sceneID_).empty();
}

QString DailiesSceneViewModel::title() const {
  if (!film_) return {};
  const auto scene = film_->queries().scene(sceneID_);
  return scene ? q(scene->label()) : QString();
}

bool DailiesSceneViewModel::locked() const {
  if (!film_) return false;
  const auto scene = film_->queries().scene(sceneID_);
  return scene && scene->locked;
}

// Count and total length cover all the scene's takes, whatever the filter hides. A locked scene
// with three takes reads "Locked · 3 takes · " and then the total.
QString DailiesSceneViewModel::meta() const {
  if (!film_) return {};
  const auto takes = FilmDailies(*film_).dailiesTakes(sceneID_);
  double total = 0;
  for (const auto& take : takes) total += length(take.assetID);
  std::vector<std::string> parts;
  if (locked()) parts.push_back("Locked");
  parts.push_back(count(takes.size(), "take", "takes"));
  parts.push_back(Timecode::duration(total));
  return q(joined(parts, " · "));
}

// Counts ignore the current filter and the hide switch, and a take both circled and suggested is
// counted under both. Without a film each title shows 0.
QStringList DailiesSceneViewModel::filterTitles() const {
  std::vector<TakeInfo> takes;
  if (film_) takes = FilmDailies(*film_).dailiesTakes(sceneID_);
  const auto circled = std::count_if(takes.begin(), takes.end(), [](const TakeInfo& t) { return t.circled; });
  const auto suggested =
      std::count_if(takes.begin(), takes.end(), [](const TakeInfo& t) { return t.suggestion.has_value(); });
  return {"All " + QString::number(qulonglong(takes.size())), "Circled " + QString::number(circled),
          "Suggested " + QString::number(suggested)};
}

QVariantList DailiesSceneViewModel::groupList() const {
  QVariantList out;
  if (!film_) return out;
  for (const auto& group : groups()) {
    QVariantMap block;
    block["code"] = q(group.code);
    block["description"] = q(group.description);
    // Counts the takes left after filtering: a setup of five with two circled says "2 takes" under
    // the circled filter.
    block["count"] = q(count(group.takes.size(), "take", "takes"));
    block["accessibility"] = q("Setup " + group.code + (group.description.empty() ? "" : ", " + group.description));
    QStringList ids;
    for (const auto& take : group.takes) ids << q(take.assetID);
    block["takes"] = ids;
    out << block;
  }
  return out;
}

QString DailiesSceneViewModel::emptyText() const {
  // Comes first because a scene without takes also has an empty order(), and would otherwise get a
  // message blaming the filter.
  if (!available()) return "No takes in this scene yet. Drag takes here from Unsorted.";
  if (!order().empty()) return {};
  if (filter_ == Filter::circled) return "Nothing circled in this scene yet.";
  if (filter_ == Filter::suggested) return "The editor hasn't suggested a take here.";
  // Every take set aside and hidden.
  return "Every take here is set aside. Show them with Hide Not Usable off.";
}

// Ids the film doesn't know and takes already in this scene are skipped. Dropping "a\nb\nx", with
// a already here, b elsewhere and x unknown, moves b alone. The answer is false when nothing is
// left to move.
bool DailiesSceneViewModel::dropHere(const QStringList& items) {
  if (!film_) return false;
  std::vector<std::string> ids;
  for (const QString& item : items)
    for (const QString& piece : item.split('\n', Qt::SkipEmptyParts)) {
      auto found = film_->dailies().takes.find(piece.toStdString());
      if (found != film_->dailies().takes.end() && found->second.sceneID != sceneID_) ids.push_back(found->first);
    }
  if (ids.empty()) return false;
  FilmDailies(*film_).moveTakes(ids, sceneID_);
  return true;
}

namespace DailiesTakeCard {

// The first match wins, so the order is the rule: an unusable take says so even if circled, a
// failed look hides the circle, and flags appear only when nothing above applies.
std::optional<Status> status(FilmModel& film, const TakeInfo& take) {
  const FilmDailies log(film);
  if (take.unusable) return Status{"Not usable as a take", "disabled", ""};
  if (film.index().state(take.assetID) == IndexState::failed)
    return Status{"Couldn’t look at this take", "disabled", ""};
  if (take.circled) return Status{"Circled", "director", ""};
  if (const auto angle = log.circledAngle(take.assetID))
    return Status{"Circled with " + *angle, "directorFaint",
                  "The same moment as " + *angle + ", which you circled. The editor treats it as circled too."};
  if (take.suggestion) {
    const auto reason = suggestionReason(take);
    return Status{"Suggested", "agent", reason ? reason->main : ""};
  }
  if (!take.flags.empty()) {
    // The min keeps the end iterator within the list when there is a single flag. With three
    // flags, the first two show.
    std::vector<std::string> two(take.flags.begin(), take.flags.begin() + std::min<size_t>(2, take.flags.size()));
    return Status{joined(two, " · "), "disabled", ""};
  }
  return std::nullopt;
}

std::string accessibilityText(FilmModel& film, const TakeInfo& take) {
  const FilmDailies log(film);
  const int64_t number = takeNumber(take);
  const double length = assetLength(film, take.assetID);
  // A length that is not a number says 0 seconds.
  const long long seconds = std::isfinite(length) ? std::llround(length) : 0;
  std::vector<std::string> parts;
  // The largest int64 is treated as having no number and left blank instead of being read out as
  // nineteen digits. Setup 12A, number 3 and a length of 7.6 give "12A Take 3, 8 seconds".
  parts.push_back(take.setupCode.value_or("") + " Take " +
                  (number == std::numeric_limits<int64_t>::max() ? "" : std::to_string(number)) + ", " +
                  std::to_string(seconds) + " seconds");
  parts.push_back(log.dailiesCaption(take));
  if (const auto short_ = suggestionShort(take)) parts.push_back("Suggested by the editor: " + *short_);
  const auto angle = log.circledAngle(take.assetID);
  // Unlike the card's status line, this ignores a failed look and says "Not circled" outright. All
  // flags follow, not just two.
  parts.push_back(take.unusable  ? "Not usable"
                  : take.circled ? "Circled"
                  : angle        ? "Circled with " + *angle
                                 : "Not circled");
  for (const auto& flag : take.flags) parts.push_back(flag);
  return joined(parts, ". ");
}

std::string code(FilmModel& film, const TakeInfo& take) {
  return take.code ? *take.code : FilmDailies(film).dailiesLabel(take);
}

QVariantMap card(FilmModel& film, const TakeInfo& take, const DailiesPreview& preview) {
  const FilmDailies log(film);
  QVariantMap t;
  t["id"] = q(take.assetID);
  t["label"] = q(log.dailiesLabel(take));
  t["code"] = q(code(film, take));
  t["caption"] = q(log.dailiesCaption(take));
  t["circled"] = take.circled;
  t["unusable"] = take.unusable;
  t["suggested"] = take.suggestion.has_value();
  t["angle"] = q(log.circledAngle(take.assetID).value_or(""));
  t["accessibility"] = q(accessibilityText(film, take));
  t["circleAction"] = take.circled ? "Uncircle" : "Circle";
  t["usableAction"] = take.unusable ? "Mark usable" : "Not usable";
  t["numberLabel"] = q((take.circled ? "Uncircle " : "Circle ") + log.dailiesLabel(take));
  if (const auto s = status(film, take)) {
    t["status"] = q(s->text);
    t["statusColor"] = q(s->color);
    t["statusHelp"] = q(s->help);
  } else {
    t["status"] = QString();
  }
  // Without a sync group the badge keys are missing from the map altogether, not set to empty
  // values.
  if (const auto b = DailiesSyncBadge::badge(film, take.assetID)) {
    t["badge"] = q(b->names);
    t["badgeHelp"] = q(b->help);
    t["badgeAccessibility"] = q(b->accessibility);
    t["badgeSound"] = b->soundIsCut;
  }
  t["art"] = q(footageArtName(preview.artFor(film, take.assetID)));
  t["hovered"] = preview.hoverTakeID == take.assetID;
  t["dragging"] = preview.draggingTakeID == take.assetID;
  t["preview"] = film.isPreview();
  // Stays empty unless the asset is found below, whereas "id" is filled either way. The path,
  // thumbnail and duration keys exist only with an asset.
  t["assetID"] = QString();
  const auto asset = film.queries().asset(take.assetID);
  const double seconds = asset ? asset->duration.seconds() : 0;
  t["length"] = q(Timecode::duration(seconds));
  if (asset) {
    t["assetID"] = q(asset->id);
    t["path"] = q(asset->path);
    t["thumbnailPath"] = asset->thumbnailPath ? q(*asset->thumbnailPath) : QString();
    t["duration"] = seconds;
  }
  return t;
}

}  // namespace DailiesTakeCard

namespace DailiesSyncBadge {

// Describes the group from one take's side, leaving that take out of the names. For A1 in a group
// with B1 and C1, names is "B1 C1" and the help lists "B1, C1". A take in no group gets no badge.
std::optional<Badge> badge(FilmModel& film, const std::string& assetID) {
  const SyncGroup* group = film.dailies().syncGroup(assetID);
  if (!group) return std::nullopt;
  const FilmDailies log(film);
  std::vector<std::string> names;
  for (const auto& other : group->takes)
    if (other.assetID != assetID) names.push_back(log.dailiesLabel(film.dailies().take(other.assetID)));
  Badge b;
  b.soundIsCut = group->soundAssetID == assetID;
  b.names = joined(names, " ");
  b.help = "In sync with " + joined(names, ", ") + " by sound" +
           (b.soundIsCut ? ". The cut uses this take’s sound." : ".") +
           " Right-click for Not in Sync or Use This Take’s Sound.";
  b.accessibility = "In sync with " + joined(names, ", ") + (b.soundIsCut ? ", its sound is used" : "");
  return b;
}

}  // namespace DailiesSyncBadge

}  // namespace korvessan
