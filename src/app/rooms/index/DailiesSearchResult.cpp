/*
 * Builds the map of values that one search hit's card is drawn from. The card function collects
 * the take's label and marks, formats the times at the take's frame rate, and has highlighted cut
 * the hit's text into runs. That cutting works on ICU characters rather than bytes, so accented
 * and non-Latin words stay whole, and the runs joined in order give the text back.
 */
#include "app/rooms/index/DailiesSearchResult.hpp"

#include "app/models/FilmDailies.hpp"
#include "app/models/FilmModel.hpp"
#include "core/index/IndexRecords.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <set>

namespace korvessan::DailiesSearchResult {

namespace {

std::string lower(const std::string& s) {
  std::string out;
  icu::UnicodeString::fromUTF8(s).toLower().toUTF8String(out);
  return out;
}

// Apostrophes, straight or curly, count as part of a word so that don't stays in one piece. A
// closing single quote therefore sticks to the word before it, and lookupForm takes it off again.
bool inWord(UChar32 c) {
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0 || c == '\'' || c == 0x2019;
}

bool trimmedAway(UChar32 c) {
  return (U_GET_GC_MASK(c) & U_GC_P_MASK) != 0 || c == 0x201C || c == 0x201D;
}

std::string lookupForm(const std::string& word) {
  icu::UnicodeString w = icu::UnicodeString::fromUTF8(word);
  // Both are UTF-16 offsets, moved by whole code points so that a surrogate pair is not split. For
  // 'Rain' in single quotes they go from 0 and 6 to 1 and 5, and the result is rain; an apostrophe
  // inside a word stays.
  int32_t a = 0;
  int32_t b = w.length();
  while (a < b && trimmedAway(w.char32At(a))) a = w.moveIndex32(a, 1);
  while (b > a && trimmedAway(w.char32At(w.moveIndex32(b, -1)))) b = w.moveIndex32(b, -1);
  std::string out;
  w.tempSubStringBetween(a, b).toLower().toUTF8String(out);
  return out;
}

}  // namespace

// Collects word characters until another character ends the word; that character becomes a run of
// its own. With rain matched, "Rain, then" gives Rain as matched, then the comma, the space and
// then as plain runs. The runs keep the text's own case and punctuation.
std::vector<HighlightRun> highlighted(const std::string& text, const std::vector<std::string>& matched) {
  std::set<std::string> words;
  // These are lowered but not trimmed, so a matched word has to come without punctuation at its
  // ends to be found.
  for (const auto& m : matched) words.insert(lower(m));
  std::vector<HighlightRun> runs;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    runs.push_back({word, words.count(lookupForm(word)) > 0});
    word.clear();
  };
  // One user-perceived character at a time: a letter and the accents that
  // combine with it are one, judged by the letter.
  const icu::UnicodeString whole = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without a break iterator the text is still shown, as one plain run.
  if (U_FAILURE(status) || !characters) return {{text, false}};
  characters->setText(whole);
  for (int32_t at = characters->first(), next = characters->next(); next != icu::BreakIterator::DONE;
       at = next, next = characters->next()) {
    std::string piece;
    whole.tempSubStringBetween(at, next).toUTF8String(piece);
    if (inWord(whole.char32At(at))) {
      word += piece;
    } else {
      flush();
      runs.push_back({piece, false});
    }
  }
  // A text that ends in a word has no later character to push that word out.
  flush();
  return runs;
}

double frameRate(const FilmModel& film, const std::string& assetID) {
  const auto asset = film.queries().asset(assetID);
  if (!asset || asset->video.empty()) return 24;
  return asset->video.front().frameRate;
}

std::string keyframe(const std::vector<std::string>& keyframes) {
  if (keyframes.size() >= 2) return keyframes[1];
  return keyframes.empty() ? std::string() : keyframes.front();
}

QVariantMap card(FilmModel& film, const FootageSearch::Hit& hit, const QVariantMap& art) {
  const TakeInfo take = film.dailies().take(hit.assetID);
  const FilmDailies log(film);
  // The tag and the tooltip share this rate, so both write the shot's start the same way.
  const double fps = frameRate(film, hit.assetID);
  const std::string label = log.dailiesLabel(take);
  const QString id = QString::fromStdString(hit.assetID);
  QVariantList runs;
  for (const auto& run : highlighted(hit.text, hit.matched))
    runs.push_back(QVariantMap{{"text", QString::fromStdString(run.text)}, {"matched", run.matched}});
  const std::string why(FootageSearch::label(hit.why));
  std::string spoken = label + ", " + hit.text + ", matched on " + why;
  if (take.circled) spoken += ", circled";
  return {
      {"shotID", QString::fromStdString(hit.shotID)},
      {"assetID", id},
      {"label", QString::fromStdString(label)},
      {"keyframe", QString::fromStdString(keyframe(hit.keyframes))},
      {"art", art.contains(id) ? art.value(id).toString()
                               : QString::fromStdString(footageArtName(log.dailiesArt(hit.assetID)))},
      {"circled", take.circled},
      {"suggested", take.suggestion.has_value()},
      {"tag", QString::fromStdString(SourceTimecode::range(hit.start, hit.end, fps))},
      {"runs", runs},
      {"why", QString::fromStdString(why)},
      {"tooltip", QString::fromStdString("Open " + label + " at " + SourceTimecode::format(hit.start, fps))},
      {"accessibleName", QString::fromStdString(spoken)},
  };
}

}  // namespace korvessan::DailiesSearchResult
