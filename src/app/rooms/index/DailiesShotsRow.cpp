/*
 * Works out the row of shot cards and the lane of cuts and sounds for one take. The class keeps no
 * copy of the shots: the getters ask the index for them again, and the setters and the film's
 * derivedChanged all emit the one changed signal that has the view reread everything. Both
 * headerLine and cards start from common, so what the shots share is said once in the header and
 * left out of each card. The static methods work on plain values and need no film.
 */
#include "app/rooms/index/DailiesShotsRow.hpp"

#include "app/kit/KitValues.hpp"
#include "app/kit/QtText.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "app/rooms/index/DailiesSearchResult.hpp"
#include "core/text/Unicode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

// Every script's letters lowered, not only ASCII's.
std::string lowerCase(const std::string& s) {
  return text::lowercased(s);
}

}  // namespace

// Three shots sharing the size wide and the flags night and rain read: 3 shots, all wide, all
// night, all rain.
std::string DailiesShotsRow::Common::line(int count) const {
  std::vector<std::string> parts{std::to_string(count) + (count == 1 ? " shot" : " shots")};
  if (size) parts.push_back("all " + *size);
  for (const auto& flag : flags) parts.push_back("all " + flag);  // a set: ascending
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
  return out;
}

DailiesShotsRow::Common DailiesShotsRow::common(const std::vector<Shot>& shots) {
  Common out;
  // With a single shot everything would count as shared, and its card would lose its size and
  // flags to the header.
  if (shots.size() < 2) return out;
  // One shot without a look means nothing can be said of all of them. Getting past this loop is
  // also what lets the code below read each look without a check.
  for (const auto& shot : shots)
    if (!shot.look) return out;
  std::set<std::string> sizes;
  // A missing size goes in as an empty string, so one wide shot and one without a size make two
  // entries and share nothing. If every size is missing, the lone empty entry is turned down
  // below.
  for (const auto& shot : shots) sizes.insert(lowerCase(shot.look->size.value_or("")));
  if (sizes.size() == 1 && !sizes.begin()->empty()) out.size = *sizes.begin();
  for (size_t i = 0; i < shots.size(); ++i) {
    std::set<std::string> flags;
    for (const auto& f : shots[i].look->flags) flags.insert(lowerCase(f));
    // The first shot's flags are the starting point; intersecting with the empty set that out
    // begins with would leave nothing.
    if (i == 0) {
      out.flags = flags;
      continue;
    }
    // The intersection needs both inputs in ascending order, which the sets give, and an output
    // apart from them. Night and rain met by rain alone leaves rain.
    std::set<std::string> both;
    std::set_intersection(out.flags.begin(), out.flags.end(), flags.begin(), flags.end(),
                          std::inserter(both, both.end()));
    out.flags = both;
  }
  return out;
}

std::optional<size_t> DailiesShotsRow::under(double time, const std::vector<Shot>& shots, double fps) {
  // Half a frame of tolerance keeps a playhead that lands just short of a cut on the new shot: at
  // 25 fps it is 0.02 s, so 3.99 already counts for a shot starting at 4.0. The lower bound of 1
  // prevents division by zero and limits the tolerance to half a second.
  const double t = time + 0.5 / std::max(fps, 1.0);
  // The search runs from the end and takes the first fit, which relies on the shots being in order
  // of their starts. A time before the first shot finds none.
  for (size_t i = shots.size(); i-- > 0;)
    if (shots[i].start <= t) return i;
  return std::nullopt;
}

std::string DailiesShotsRow::metaTime(const Shot& shot) {
  const double length = shot.end - shot.start;
  return Timecode::duration(shot.start) + " \u00B7 " +
         (length < 10 ? fmt::format("{:.1f} s", length) : fmt::format("{} s", std::lround(length)));
}

// Each word brings its own separator in front, so the result can follow metaTime directly, and a
// shot with nothing of its own adds nothing. Words are lowered before comparing because common
// holds them lowered.
std::string DailiesShotsRow::metaWords(const Shot& shot, const Common& common) {
  std::string text;
  if (!shot.look) return text;
  std::vector<std::string> words;
  // With no shared size the comparison is against an empty string, so an empty size adds no word.
  if (shot.look->size && lowerCase(*shot.look->size) != common.size.value_or(""))
    words.push_back(lowerCase(*shot.look->size));
  for (const auto& flag : shot.look->flags)
    if (!common.flags.count(lowerCase(flag))) words.push_back(lowerCase(flag));
  for (const auto& w : words) text += " \u00B7 " + w;
  return text;
}

std::string DailiesShotsRow::meta(const Shot& shot, const Common& common) {
  return metaTime(shot) + metaWords(shot, common);
}

std::optional<int> DailiesShotsRow::colorStep(SoundKind kind) {
  switch (kind) {
    case SoundKind::speech:
      return 7;
    case SoundKind::music:
      return 8;
    case SoundKind::laughter:
      return 9;
    case SoundKind::applause:
    case SoundKind::wind:
    case SoundKind::traffic:
      return 6;
    case SoundKind::silence:
      return std::nullopt;
  }
  return std::nullopt;
}

double DailiesShotsRow::along(double time, double duration) {
  // Written as a negation so that NaN, which duration returns for an unusable timescale, is caught
  // as well as zero and negative lengths.
  if (!(duration > 0)) return 0;
  return std::min(std::max(time / duration, 0.0), 1.0);
}

QObject* DailiesShotsRow::filmObject() const {
  return film_.data();
}

void DailiesShotsRow::setFilmObject(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (film_ == model) return;
  if (derived_) disconnect(derived_);
  film_ = model;
  if (film_) derived_ = connect(film_, &FilmModel::derivedChanged, this, &DailiesShotsRow::changed);
  Q_EMIT changed();
}

void DailiesShotsRow::setTakeID(const QString& id) {
  if (takeID_ == id) return;
  takeID_ = id;
  Q_EMIT changed();
}

// Every property shares the changed signal, so each move of the playhead has the cards, cuts and
// sounds read again too.
void DailiesShotsRow::setPosition(double seconds) {
  if (position_ == seconds) return;
  position_ = seconds;
  Q_EMIT changed();
}

void DailiesShotsRow::setPreview(const QVariantMap& value) {
  if (preview_ == value) return;
  preview_ = value;
  Q_EMIT changed();
}

// An id set from outside wins over the film's open take. The other getters find their take through
// here, so they agree on which one is shown; an empty result means no take.
std::string DailiesShotsRow::take() const {
  if (!takeID_.isEmpty() || !film_) return takeID_.toStdString();
  return film_->layers().openTakeID().value_or("");
}

bool DailiesShotsRow::previewFilm() const {
  return !film_ || film_->isPreview();
}

std::vector<Shot> DailiesShotsRow::shots() const {
  const std::string id = take();
  if (!film_ || id.empty()) return {};
  return film_->index().load(id).shots;
}

double DailiesShotsRow::fps() const {
  return film_ ? DailiesSearchResult::frameRate(*film_, take()) : 24;
}

int DailiesShotsRow::count() const {
  return int(shots().size());
}

bool DailiesShotsRow::shows() const {
  if (!film_ || count() == 0) return false;
  const auto asset = film_->queries().asset(take());
  return asset && !asset->video.empty();
}

QString DailiesShotsRow::headerLine() const {
  const auto all = shots();
  return q(common(all).line(int(all.size())));
}

// Each shot adds 168 and each gap between two shots adds 10: three shots give 504 + 20 = 524,
// while a single one is raised to the minimum of 240.
double DailiesShotsRow::headerWidth() const {
  const double n = count();
  return std::max(n * 168 + std::max(n - 1, 0.0) * 10, 240.0);
}

// Uses the same sum as headerWidth without the minimum, so the two have to change together. Three
// shots make 524 and four make 702, so this turns true at the fourth.
bool DailiesShotsRow::roomBelow() const {
  const double n = count();
  return n * 168 + std::max(n - 1, 0.0) * 10 > 700;
}

QVariantList DailiesShotsRow::cards() const {
  QVariantList out;
  if (!film_) return out;
  // Loaded once, so that the shared values, the index under the playhead and the loop all refer to
  // the same list.
  const auto all = shots();
  const Common shared = common(all);
  const double rate = fps();
  const auto on = under(position_, all, rate);
  const QVariantMap art = preview_.value("art").toMap();
  const QString id = q(take());
  const QString artName =
      art.contains(id) ? art.value(id).toString() : q(footageArtName(FilmDailies(*film_).dailiesArt(take())));
  // Why the take's shots went undescribed, when its look said: the director
  // reads it on the shots, not only in the log.
  QString undescribed = QStringLiteral("Not described yet.");
  // The count test comes before at, which throws for a take the index does not hold.
  if (const auto& takes = film_->index().takes(); takes.count(take()))
    if (const auto& skipped = takes.at(take()).describeSkipped; skipped && !skipped->empty())
      undescribed += " " + q(*skipped);
  for (size_t i = 0; i < all.size(); ++i) {
    const Shot& shot = all[i];
    const std::string range = SourceTimecode::range(shot.start, shot.end, rate);
    const std::string description = shot.look ? shot.look->description : std::string();
    std::string help = range + ". Click to play from its start.";
    if (shot.look) help = description + "\n" + help;
    out.push_back(QVariantMap{
        {"id", q(shot.id)},
        {"start", shot.start},
        {"keyframe", q(DailiesSearchResult::keyframe(shot.keyframes))},
        {"art", artName},
        {"described", shot.look.has_value()},
        {"description", shot.look ? q(description) : undescribed},
        {"on", on && *on == i},
        {"meta", q(meta(shot, shared))},
        {"metaTime", q(metaTime(shot))},
        {"metaWords", q(metaWords(shot, shared))},
        {"help", q(help)},
        {"accessibleName", q("Shot " + std::to_string(shot.number) + ", " + range + ". " + description)},
    });
  }
  return out;
}

int DailiesShotsRow::onIndex() const {
  const auto found = under(position_, shots(), fps());
  return found ? int(*found) : -1;
}

double DailiesShotsRow::duration() const {
  if (!film_) return 0;
  const auto asset = film_->queries().asset(take());
  if (!asset) return 0;
  // The division is done in double to keep fractions: 1500 at a timescale of 600 is 2.5 seconds.
  return asset->duration.timescale < 1 ? std::nan("") : double(asset->duration.value) / asset->duration.timescale;
}

QVariantList DailiesShotsRow::cuts() const {
  QVariantList out;
  const auto all = shots();
  const double length = duration();
  // Starts at the second shot, since the first one's start is not a cut; four shots give three
  // marks. A shot starting at 5 s in a 20 s take lands at 0.25.
  for (size_t i = 1; i < all.size(); ++i) out.push_back(along(all[i].start, length));
  return out;
}

QVariantList DailiesShotsRow::sounds() const {
  QVariantList out;
  const std::string id = take();
  if (!film_ || id.empty()) return out;
  const double length = duration();
  for (const auto& sound : film_->index().load(id).sounds) {
    const auto step = colorStep(sound.kind);
    if (!step) continue;
    std::string kind(enumName(sound.kind));
    // The cast matters because toupper is undefined for negative char values.
    if (!kind.empty()) kind[0] = char(std::toupper(static_cast<unsigned char>(kind[0])));
    out.push_back(QVariantMap{
        {"start", along(sound.start, length)},
        {"end", along(sound.end, length)},
        {"step", *step},
        {"kind", q(kind)},
        {"help", q(kind + " \u00B7 " + Timecode::duration(sound.start) + "\u2013" + Timecode::duration(sound.end))},
    });
  }
  return out;
}

double DailiesShotsRow::step(int direction) const {
  const auto all = shots();
  const auto on = under(position_, all, fps());
  if (!on || direction == 0) return std::nan("");
  // Only the sign of the direction counts, and both ends hold: left from the first shot and right
  // from the last return that shot's own start. The zero test comes before the subtraction because
  // an unsigned index would wrap around.
  const size_t to = direction < 0 ? (*on == 0 ? 0 : *on - 1) : std::min(*on + 1, all.size() - 1);
  return all[to].start;
}

}  // namespace korvessan
