#pragma once

// The footage search: shots ranked by what their rows mean and by the words
// they hold, and shots ranked by how much they look like one shot. It reads
// the film's index and writes nothing.

#include "core/index/IndexRecords.hpp"
#include "core/json/Coding.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

class ProjectStore;
struct Dailies;

namespace FootageSearch {

// Why a shot was found.
enum class Why { picture, words, both, screen };
// What the director is shown: "on screen" for screen, else the raw text.
std::string_view label(Why why);

struct Options {
  std::optional<std::string> sceneID;  // only takes logged to this scene
  bool circledOnly = false;
  bool wordsOnly = false;  // judge by what is said alone; the likeness search ignores it
  int64_t limit = 12;      // below 1 counts as 1
};

struct Hit {
  std::string shotID;
  std::string assetID;
  double score = 0;  // 0 to 1, three decimals
  Why why = Why::picture;
  std::string text;
  std::vector<std::string> matched;  // the query's words in `text`, as written there
  double start = 0;                  // seconds in the take
  double end = 0;
  std::vector<std::string> keyframes;
  bool operator==(const Hit&) const = default;
};

// The lowest score a search hit may have, on the unrounded score.
inline constexpr double floor = 0.26;

// Hits for a question in plain words; an empty list when it has neither
// search words nor a meaning. Throws the store's errors.
std::vector<Hit> search(std::string_view query, ProjectStore& store, const Dailies* dailies,
                        const Options& options = {});
// The shots whose feature prints lie nearest the given shot's, down to 0.
// Throws "no_feature_print" when that shot has none.
std::vector<Hit> similar(const std::string& shotID, ProjectStore& store, const Dailies* dailies,
                         const Options& options = {});
// Best first (ties by shot id), every take's best before any second hit, cut
// to max(limit, 1).
std::vector<Hit> bestPerTakeFirst(std::vector<Hit> hits, int64_t limit);

// --- Words ------------------------------------------------------------------

// The 26 words that never count as search words.
const std::set<std::string, std::less<>>& stopwords();
// Search words: lower case, apostrophes removed, no stop word, each once.
std::vector<std::string> tokens(std::string_view query);
// The crude stem: letters and numbers only, one of "ing", "ed", "es", "s"
// off when 3 characters stay, a doubled final consonant made single.
std::string stem(std::string_view word);
// The words of `text`, as written, whose stems are a search word's; each
// lower-cased form once.
std::vector<std::string> matchedWords(std::string_view text, const std::vector<std::string>& tokens);
// Of lines parted by "\n": the first three that match, else the two longest,
// joined by " · ".
std::string screenLines(std::string_view text, const std::vector<std::string>& tokens);

// --- Meaning ----------------------------------------------------------------

// The sentence embedding of a text: the smooth-inverse-frequency mean of its
// known words' vectors with the words file's common component taken out.
// None for blank text, for a text without a known word, and while the words
// file can't be read (it is looked for again at the next call).
std::optional<std::vector<float>> vector(std::string_view text);
// The cosine of two vectors, 0.3 to 0.52 mapped onto 0 to 1; 0 for vectors
// of different or zero length.
double meaning(const std::vector<float>& a, const std::vector<float>& b);
// The film's rows with vectors, read again only after its search generation
// moved; shared, since every search of the film reads the same rows.
std::shared_ptr<const std::vector<IndexSearchRow>> cachedVectors(ProjectStore& store);

// The words file the embedding is read from: Words/words.bin of the
// KORVESSAN_RESOURCES folder (alone, when set), else of
// <exe dir>/../share/korvessan, else of the source tree's resources.
std::optional<std::filesystem::path> wordsFile();
// Drops the loaded embedding, so the next vector() reads the words file again.
void forgetEmbedding();

}  // namespace FootageSearch

template <>
struct EnumNames<FootageSearch::Why> {
  static constexpr std::pair<FootageSearch::Why, std::string_view> names[] = {{FootageSearch::Why::picture, "picture"},
                                                                              {FootageSearch::Why::words, "words"},
                                                                              {FootageSearch::Why::both, "both"},
                                                                              {FootageSearch::Why::screen, "screen"}};
};

namespace FootageSearch {
void toJSON(JSONValue& out, const Hit& v);
void fromJSON(const JsonIn& in, Hit& v);
}  // namespace FootageSearch

}  // namespace korvessan
