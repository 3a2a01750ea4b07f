// The dailies log's queries, the director's changes over several takes, and
// a take's transcript lines, caption and flub.

#include "app/models/FilmDailies.hpp"
#include "app/kit/FileReveal.hpp"
#include "app/models/DailiesFormat.hpp"
#include "app/models/FilmModel.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/text/Unicode.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QUrl>

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace korvessan {

// --- Queries --------------------------------------------------------------------------------

namespace {

// The scene with that id (the dailies' own lookup goes from a take to its scene).
const DailiesScene* sceneWithID(const Dailies& dailies, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  // The result points into dailies.scenes, so it holds only until that list changes. Callers that
  // go on to change the log copy what they need first.
  for (const DailiesScene& s : dailies.scenes)
    if (s.id == *id) return &s;
  return nullptr;
}

}  // namespace

std::string FilmDailies::dailiesLabel(const TakeInfo& take) const {
  return film_.sync().dailiesLabel(take);
}

// The picture follows the scene the take is filed in, then the guessed scene. A take with no
// record or no known scene gets the room picture.
FootageArt FilmDailies::dailiesArt(const std::string& assetID) const {
  const auto& dailies = film_.dailies();
  const auto found = dailies.takes.find(assetID);
  if (found == dailies.takes.end()) return FootageArt::room;
  const DailiesScene* scene = sceneWithID(dailies, found->second.sceneID);
  if (!scene) scene = sceneWithID(dailies, found->second.guessSceneID);
  if (!scene) return FootageArt::room;
  static constexpr FootageArt table[] = {FootageArt::night, FootageArt::room, FootageArt::dusk, FootageArt::hands,
                                         FootageArt::day};
  // Numbers below 1 are raised to 1, because a negative remainder would index before the table.
  const int64_t number = std::max<int64_t>(scene->number, 1);
  // Repeats every five scenes: scene 1 gets night, scene 5 day, scene 6 night again.
  return table[(number - 1) % 5];
}

// Follows the order of the project's assets, not that of the takes map, and leaves out take
// records whose asset is not in the project. The other lists here build on it and share both
// traits.
std::vector<TakeInfo> FilmDailies::dailiesLogged() const {
  std::vector<TakeInfo> logged;
  const auto& project = film_.project();
  if (!project) return logged;
  const auto& takes = film_.dailies().takes;
  for (const auto& asset : project->assets)
    if (auto found = takes.find(asset.id); found != takes.end()) logged.push_back(found->second);
  return logged;
}

std::vector<DailiesSetupGroup> FilmDailies::dailiesSetups(const std::string& sceneID) const {
  std::vector<DailiesSetupGroup> groups;
  const DailiesScene* scene = sceneWithID(film_.dailies(), sceneID);
  if (!scene) return groups;
  // The scene's own setups come first, in their order, and stay as groups even with no takes.
  for (const auto& setup : scene->setups) groups.push_back({setup.code, setup.description, {}});
  for (const auto& take : dailiesLogged()) {
    if (take.sceneID != sceneID) continue;
    // Takes without a setup share the empty key. A code the scene does not list gets its own
    // group, without a description, placed where it first turns up.
    const std::string key = take.setupCode.value_or("");
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.code == key; });
    if (group == groups.end())
      groups.push_back({key, key.empty() ? "Other takes" : "", {take}});
    else
      group->takes.push_back(take);
  }
  // Equal take numbers fall back to the asset id, so the order does not hang on how the assets are
  // listed.
  for (auto& group : groups)
    std::stable_sort(group.takes.begin(), group.takes.end(), [](const TakeInfo& a, const TakeInfo& b) {
      const int64_t na = takeNumber(a);
      const int64_t nb = takeNumber(b);
      if (na != nb) return na < nb;
      return a.assetID < b.assetID;
    });
  return groups;
}

std::vector<TakeInfo> FilmDailies::dailiesTakes(const std::string& sceneID) const {
  std::vector<TakeInfo> takes;
  for (auto& group : dailiesSetups(sceneID))
    for (auto& take : group.takes) takes.push_back(std::move(take));
  return takes;
}

// A take whose scene id matches no scene counts as unsorted too, so it does not drop out of sight
// when its scene is gone.
std::vector<TakeInfo> FilmDailies::dailiesUnsorted() const {
  std::vector<TakeInfo> unsorted;
  const auto& dailies = film_.dailies();
  for (auto& take : dailiesLogged())
    if (!take.unusable && !sceneWithID(dailies, take.sceneID)) unsorted.push_back(std::move(take));
  return unsorted;
}

// Being unusable does not take a take out of its scene: dailiesSetups() still lists it there.
std::vector<TakeInfo> FilmDailies::dailiesUnusable() const {
  std::vector<TakeInfo> aside;
  for (auto& take : dailiesLogged())
    if (take.unusable) aside.push_back(std::move(take));
  return aside;
}

int FilmDailies::dailiesCircles(const std::string& sceneID) const {
  int circled = 0;
  for (const auto& take : dailiesLogged())
    if (take.sceneID == sceneID && take.circled) ++circled;
  return circled;
}

// Tells an uncircled take that another angle of the same moment is circled, by the label of the
// first such take in its sync group. A take that is itself circled, or in no group, gets nothing.
std::optional<std::string> FilmDailies::circledAngle(const std::string& assetID) const {
  const auto& dailies = film_.dailies();
  if (dailies.take(assetID).circled) return std::nullopt;
  const SyncGroup* group = dailies.syncGroup(assetID);
  if (!group) return std::nullopt;
  for (const auto& synced : group->takes) {
    if (synced.assetID == assetID) continue;
    const TakeInfo other = dailies.take(synced.assetID);
    if (other.circled) return dailiesLabel(other);
  }
  return std::nullopt;
}

// Sums the film's footage, not the logged takes, so an asset without a take record counts as well.
double FilmDailies::dailiesTotalSeconds() const {
  double total = 0;
  for (const auto& asset : film_.queries().footage()) {
    const double seconds = asset.duration.seconds();
    if (std::isfinite(seconds)) total += seconds;
  }
  return total;
}

// --- Changes --------------------------------------------------------------------------------

bool FilmDailies::moveOne(const std::string& id, const std::optional<std::string>& sceneID) {
  film_.director().moveTake(id, sceneID);
  // Without a store nothing lands, yet the preview's gesture still counts.
  if (!film_.runtime()) return true;
  // Reads the log again after the move instead of assuming it landed. A refused move leaves the
  // old scene in place and so gives false.
  return film_.dailies().take(id).sceneID == sceneID;
}

void FilmDailies::renameScene(const std::string& id, const std::string& title) {
  const std::string trimmed = text::trimmed(title);
  const DailiesScene* scene = sceneWithID(film_.dailies(), id);
  if (!scene || trimmed.empty() || trimmed == scene->title) return;
  // A copy, because the refresh below may replace the scene that the pointer refers to.
  const std::string before = scene->title;
  if (film_.runtime()) {
    tryStore(film_, [&] { film_.runtime()->store().dailies().renameScene(id, trimmed); });
    film_.refresh(true);
  }
  // The undo step goes through renameScene() again, which registers the way back in turn. It
  // captures the id and title by value and makes a new FilmDailies, as this one may be gone by
  // then.
  film_.registerUndo("Rename Scene", [id, before](FilmModel& model) { FilmDailies(model).renameScene(id, before); });
}

void FilmDailies::moveTakes(const std::vector<std::string>& ids, const std::optional<std::string>& sceneID) {
  UndoManager* undo = film_.undoManager();
  // The step count before the group is what later tells whether any move was recorded. There may
  // be no undo manager, hence the null checks.
  const int steps = undo ? undo->undoCount() : 0;
  {
    // The inner block closes the group before the count is compared and the step is named.
    UndoGroup group(undo);
    for (const auto& id : ids) {
      if (film_.dailies().take(id).sceneID == sceneID) continue;
      moveOne(id, sceneID);
    }
  }
  // Named only when the group made a step: a skipped gesture renames nothing.
  if (undo && undo->undoCount() > steps) undo->setActionName(ids.size() == 1 ? "Move Take" : "Move Takes");
}

void FilmDailies::acceptGuesses() {
  // All pairs are gathered as copied ids before the first move, since moving takes changes the
  // very log that the guesses and scene pointers come from.
  std::vector<std::pair<std::string, std::string>> pairs;
  const auto& dailies = film_.dailies();
  for (const auto& take : dailiesUnsorted())
    if (const DailiesScene* scene = sceneWithID(dailies, take.guessSceneID))
      pairs.emplace_back(take.assetID, scene->id);
  if (pairs.empty()) return;
  UndoManager* undo = film_.undoManager();
  const int steps = undo ? undo->undoCount() : 0;
  int landed = 0;
  {
    UndoGroup group(undo);
    for (const auto& [id, scene] : pairs)
      if (moveOne(id, scene)) ++landed;
  }
  if (undo && undo->undoCount() > steps) undo->setActionName("Accept Guesses");
  // A move the store refused is not reported as made: its error line says why.
  if (landed == 0) return;
  film_.layers().setToast(
      Toast::make("Moved " + std::to_string(landed) + (landed == 1 ? " take" : " takes") + ". Undo Ctrl+Z"));
}

void FilmDailies::toggleCircles(const std::vector<std::string>& ids) {
  // Works on copies, since setCircle() may change the takes map while the list is being walked.
  std::vector<TakeInfo> takes;
  for (const auto& id : ids)
    if (auto found = film_.dailies().takes.find(id); found != film_.dailies().takes.end() && !found->second.unusable)
      takes.push_back(found->second);
  if (takes.empty()) return;
  // A mixed selection is first made uniform. With circled, uncircled, circled, the middle take is
  // circled; only a second call, finding all three circled, clears them.
  const bool target = !std::all_of(takes.begin(), takes.end(), [](const TakeInfo& t) { return t.circled; });
  UndoGroup group(film_.undoManager());
  // Only takes that differ from the target are touched, so unchanged ones add nothing to the undo
  // group.
  for (const auto& take : takes)
    if (take.circled != target) film_.director().setCircle(take.assetID, target);
}

void FilmDailies::toggleUnusable(const std::vector<std::string>& ids) {
  std::vector<TakeInfo> takes;
  // Unlike toggleCircles(), this keeps the unusable takes in, or the mark could never be taken off
  // again.
  for (const auto& id : ids)
    if (auto found = film_.dailies().takes.find(id); found != film_.dailies().takes.end())
      takes.push_back(found->second);
  if (takes.empty()) return;
  const bool target = !std::all_of(takes.begin(), takes.end(), [](const TakeInfo& t) { return t.unusable; });
  UndoGroup group(film_.undoManager());
  for (const auto& take : takes)
    if (take.unusable != target) film_.director().setUnusable(take.assetID, target);
}

void FilmDailies::revealTakes(const std::vector<std::string>& ids) {
  std::vector<std::string> paths;
  for (const auto& id : ids)
    if (auto asset = film_.queries().asset(id)) paths.push_back(asset->path);
  revealFiles(paths);
}

void FilmDailies::revealFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> uris;
  // Full encoding keeps special characters in the path: "Take #2" becomes "Take%20%232", where a
  // bare # would start a fragment and cut the name short.
  for (const auto& path : paths)
    uris.push_back(QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString());
  if (!uris.empty()) revealInFileManager(uris);
}

// --- Lines, caption and flub ----------------------------------------------------------------

namespace {

// The ellipsis is three bytes in UTF-8, so checking the last byte alone would miss it. A closing
// quote after the full stop does not count as a sentence end.
bool endsWithSentence(const std::string& t) {
  if (t.empty()) return false;
  const char last = t.back();
  if (last == '.' || last == '?' || last == '!') return true;
  return t.size() >= 3 && t.compare(t.size() - 3, 3, "\xE2\x80\xA6") == 0;  // …
}

}  // namespace

std::vector<DailiesLine> FilmDailies::dailiesLines(const std::vector<SourceTranscript>& transcripts) {
  std::vector<DailiesLine> lines;
  if (transcripts.empty()) return lines;
  // The transcript selected last wins, and one never selected counts as 0. On a tie the one with
  // more words wins: of two unselected ones with 40 and 55 words, the second is used. If the words
  // tie too, the earlier stays.
  const SourceTranscript* chosen = &transcripts.front();
  for (const auto& t : transcripts) {
    const double at = t.selectedAt.value_or(0);
    const double best = chosen->selectedAt.value_or(0);
    if (at > best || (at == best && t.words.size() > chosen->words.size())) chosen = &t;
  }
  // Pointers into the chosen transcript, so sorting by start leaves the caller's data untouched
  // and copies no words.
  std::vector<const TranscriptWord*> words;
  for (const auto& w : chosen->words) words.push_back(&w);
  std::stable_sort(words.begin(), words.end(),
                   [](const TranscriptWord* a, const TranscriptWord* b) { return a->range.start < b->range.start; });

  std::vector<const TranscriptWord*> line;
  // True from a word that opens with "(" to one that ends with ")". In between, neither pauses nor
  // sentence ends break the line.
  bool inside = false;
  // Turns the gathered words into one line and empties the gatherer. With nothing gathered it does
  // nothing, so it can be called at every possible break without making blank lines.
  auto close = [&] {
    if (line.empty()) return;
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) text += (i ? " " : "") + line[i]->text;
    text = text::trimmedOfSpaces(text);
    DailiesLine made;
    // The id is the line's index in the result, so it is unique only within one call.
    made.id = int(lines.size());
    made.start = line.front()->range.start.seconds();
    made.end = line.back()->range.end().seconds();
    made.parenthetical = !text.empty() && text.front() == '(';
    made.text = std::move(text);
    lines.push_back(std::move(made));
    line.clear();
  };
  for (const TranscriptWord* word : words) {
    const std::string trimmed = text::trimmedOfSpaces(word->text);
    // A parenthetical gets a line of its own. "Okay", "(laughs", "softly.)", "Again." gives three
    // lines: "Okay", "(laughs softly.)" and "Again.".
    if (!trimmed.empty() && trimmed.front() == '(' && !inside) {
      close();
      inside = true;
    }
    if (!line.empty() && !inside) {
      // A time without seconds gives NaN, and NaN is never past the pause.
      const double gap = word->range.start.seconds() - line.back()->range.end().seconds();
      // With the last word ending at 4.0, a next word at 5.5 starts a new line, while one at 5.0
      // stays on the same.
      if (gap > 1.2) close();
    }
    line.push_back(word);
    // Tested after the word is added, so a single word such as "(beat)" opens and closes its line
    // in the same pass.
    if (inside) {
      if (!trimmed.empty() && trimmed.back() == ')') {
        close();
        inside = false;
      }
    } else if (endsWithSentence(trimmed)) {
      close();
    }
  }
  // Flushes the words left when the transcript ends without a sentence mark or with a parenthesis
  // still open.
  close();
  return lines;
}

std::vector<DailiesLine> FilmDailies::dailiesLines(const std::string& assetID) const {
  std::vector<SourceTranscript> mine;
  for (const auto& t : film_.transcripts())
    if (t.assetID == assetID) mine.push_back(t);
  return dailiesLines(mine);
}

// Tries the take's own caption, then its first spoken line in curly quotes, then the asset's name.
// Parentheticals are passed over because they are not speech. With no asset either, the caption is
// empty.
std::string FilmDailies::dailiesCaption(const TakeInfo& take) const {
  if (take.caption && !take.caption->empty()) return *take.caption;
  for (const auto& line : dailiesLines(take.assetID))
    if (!line.parenthetical) return "\xE2\x80\x9C" + line.text + "\xE2\x80\x9D";
  if (auto asset = film_.queries().asset(take.assetID)) return asset->name;
  return {};
}

// A transcript without words does not count, so an empty result still reads as not transcribed.
bool FilmDailies::dailiesIsTranscribed(const std::string& assetID) const {
  const auto& all = film_.transcripts();
  return std::any_of(all.begin(), all.end(),
                     [&](const SourceTranscript& t) { return t.assetID == assetID && !t.words.empty(); });
}

// Finds the first remark that mentions a flub and holds a readable time, and returns the whole
// remark with that time in seconds. "Flub at 2:15" gives 135. A remark that fails at any step is
// skipped, so a later one can still match.
std::optional<std::pair<std::string, double>> FilmDailies::dailiesFlub(const TakeInfo& take) {
  UErrorCode status = U_ZERO_ERROR;
  // Compiled once and shared by all calls, with a matcher made for each remark. If compiling fails
  // it stays null and no flub is ever found.
  static const std::unique_ptr<icu::RegexPattern> time = [] {
    UErrorCode made = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(u"(\\d+):(\\d\\d)", 0, made));
    return U_SUCCESS(made) ? std::move(p) : nullptr;
  }();
  if (!time) return std::nullopt;
  const icu::Locale& here = icu::Locale::getDefault();
  for (const auto& flag : take.flags) {
    icu::UnicodeString remark = icu::UnicodeString::fromUTF8(flag);
    // The lowered copy serves only the word search; the time is matched in the remark as written.
    icu::UnicodeString lowered = remark;
    lowered.toLower(here);
    if (lowered.indexOf(u"flub") < 0) continue;
    // Reset for each remark, because ICU calls do nothing when handed a failed status, and one bad
    // remark would spoil all that follow.
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(time->matcher(remark, status));
    if (U_FAILURE(status) || !m->find()) continue;
    std::string minutes;
    std::string seconds;
    m->group(1, status).toUTF8String(minutes);
    m->group(2, status).toUTF8String(seconds);
    if (U_FAILURE(status)) continue;
    // Digits of another script match \d but do not read: the remark passes on.
    int64_t mm = 0;
    int64_t ss = 0;
    const auto a = std::from_chars(minutes.data(), minutes.data() + minutes.size(), mm);
    const auto b = std::from_chars(seconds.data(), seconds.data() + seconds.size(), ss);
    // Both numbers must be read to their last character. A run of digits too long for 64 bits
    // fails here as well, through the error code.
    if (a.ec != std::errc() || a.ptr != minutes.data() + minutes.size() || b.ec != std::errc() ||
        b.ptr != seconds.data() + seconds.size())
      continue;
    return std::pair(flag, double(mm) * 60 + double(ss));
  }
  return std::nullopt;
}

}  // namespace korvessan
