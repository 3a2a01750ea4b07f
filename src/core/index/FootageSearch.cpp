/*
 * Finds shots for a text query, or shots that look like a given one, and ranks them. A query takes
 * two paths: its words are looked up in the index one by one, and its whole text becomes a vector
 * that is compared with the stored row vectors. Both paths fill per-shot sides for picture, speech
 * and on-screen text, which are then merged into one score and one reason. Either kind of search
 * ends in the same ordering, which puts the best shot of each take ahead of that take's other
 * shots. The word embedding and the cached rows are shared by all callers, each behind its own
 * lock.
 */
#include "core/index/FootageSearch.hpp"
#include "core/support/Resources.hpp"

#include "core/KorvessanError.hpp"
#include "core/directing/Dailies.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/text/Unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace korvessan::FootageSearch {

namespace fs = std::filesystem;

namespace {

bool letterOrNumber(UChar32 c) {
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// Calls `piece` with each run of characters that `keep` accepts.
template <class Keep, class Piece>
void eachRun(std::string_view text, Keep keep, Piece piece) {
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0, runStart = -1;
  while (i < length) {
    // U8_NEXT moves i past the character, so its first byte has to be remembered here to start or
    // end a run. Malformed UTF-8 yields a negative c and cuts a run like a separator does.
    const int32_t at = i;
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    const bool kept = c >= 0 && keep(c);
    if (kept && runStart < 0) runStart = at;
    if (!kept && runStart >= 0) {
      piece(text.substr(size_t(runStart), size_t(at - runStart)));
      runStart = -1;
    }
  }
  // A run that reaches the end of the text has no cutting character after it, so it is handed over
  // here. Pieces are views into the text and last only as long as it does.
  if (runStart >= 0) piece(text.substr(size_t(runStart)));
}

// Letters, numbers and the straight apostrophe make words; everything else cuts.
std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  eachRun(
      text, [](UChar32 c) { return c == '\'' || letterOrNumber(c); },
      [&](std::string_view word) { words.emplace_back(word); });
  return words;
}

std::string withoutApostrophes(std::string word) {
  // "don't" becomes "dont". A word made only of apostrophes becomes empty, which searchTerms
  // skips.
  word.erase(std::remove(word.begin(), word.end(), '\''), word.end());
  return word;
}

std::u32string codePoints(std::string_view text) {
  std::u32string out;
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    out.push_back(c < 0 ? 0xFFFD : char32_t(c));
  }
  return out;
}

std::string utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    char buffer[4];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(buffer, n, 4, UChar32(c), error);
    // A value that has no UTF-8 form, such as a surrogate, is left out instead of ending the
    // conversion.
    if (!error) out.append(buffer, size_t(n));
  }
  return out;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// --- The embedding ------------------------------------------------------------

float halfToFloat(uint16_t h) {
  const uint32_t sign = uint32_t(h & 0x8000) << 16;
  uint32_t exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF, bits;
  if (exponent == 0) {
    if (mantissa == 0) {
      bits = sign;
    } else {
      // A subnormal half is a normal float.
      exponent = 127 - 15 + 1;
      // Shifts the mantissa until its leading one reaches bit 10, lowering the exponent at each
      // step. For 0x0200 one shift gives exponent 112, which is 2^-15, the same value as 512 *
      // 2^-24.
      while (!(mantissa & 0x400)) {
        mantissa <<= 1;
        --exponent;
      }
      bits = sign | (exponent << 23) | ((mantissa & 0x3FF) << 13);
    }
  } else if (exponent == 0x1F) {
    // Infinity has a zero mantissa and NaN a nonzero one, so keeping the mantissa keeps the two
    // apart.
    bits = sign | 0x7F800000 | (mantissa << 13);
  } else {
    // Moves the exponent from a bias of 15 to one of 127 and widens the mantissa from 10 bits to
    // 23. 0x3C00 has exponent 15, which becomes 127, so the result is 1.0.
    bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
  }
  float out;
  std::memcpy(&out, &bits, sizeof out);
  return out;
}

struct Embedding {
  uint32_t dimension = 0;
  std::vector<float> component;  // unit length
  // Maps a lowercased word to its row number i: its share is shares[i] and its vector starts at
  // table[i * dimension].
  std::unordered_map<std::string, uint32_t> index;
  std::vector<float> shares;
  std::vector<float> table;  // dimension floats a word
};

// The words file, or none when it is missing or not of its form.
std::unique_ptr<Embedding> loadEmbedding(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = 0;
  auto take = [&](void* out, size_t n) {
    // at never passes the end, so the subtraction cannot wrap. A failed take leaves the position
    // where it was.
    if (bytes.size() - at < n) return false;
    std::memcpy(out, bytes.data() + at, n);
    at += n;
    return true;
  };
  char magic[8];
  uint32_t count = 0, dimension = 0;
  if (!take(magic, 8) || std::memcmp(magic, "KVWORDS1", 8) != 0 || !take(&count, 4) || !take(&dimension, 4))
    return nullptr;
  // Each word record needs at least 5 bytes, one for the length and four for the share, so a count
  // that cannot fit is refused before memory is reserved for it. With 50 bytes left, at most 10
  // words are accepted.
  if (dimension == 0 || dimension > 4096 || count > (bytes.size() - at) / 5) return nullptr;
  auto embedding = std::make_unique<Embedding>();
  embedding->dimension = dimension;
  embedding->component.resize(dimension);
  if (!take(embedding->component.data(), dimension * sizeof(float))) return nullptr;
  embedding->index.reserve(count);
  embedding->shares.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t length = 0;
    if (!take(&length, 1) || bytes.size() - at < length) return nullptr;
    std::string word = bytes.substr(at, length);
    at += length;
    if (!take(&embedding->shares[i], sizeof(float))) return nullptr;
    // A word listed twice keeps its first row; the later row still takes up its place in the
    // table, so the row numbers stay in step with the file.
    embedding->index.emplace(std::move(word), i);
  }
  // Dividing instead of multiplying avoids overflow for large counts. Two words of 300 dimensions
  // need 1200 bytes: 1200 / 2 / 300 is 2 and passes, while 1199 gives 1 and is refused. The
  // unchecked reads below rely on this test.
  if ((bytes.size() - at) / 2 / dimension < count) return nullptr;
  embedding->table.resize(size_t(count) * dimension);
  for (float& value : embedding->table) {
    uint16_t half;
    std::memcpy(&half, bytes.data() + at, 2);
    at += 2;
    value = halfToFloat(half);
  }
  return embedding;
}

// Creating the embedding and every use of it happen under this lock, also
// while the indexer builds search rows.
std::mutex embeddingLock;
// Null until vector() first needs it, and again after forgetEmbedding().
std::unique_ptr<Embedding> embedding;

// Averages the vectors of the known words, giving common words less weight, then takes out the
// direction stored in component. The result is not scaled to unit length; meaning() divides by the
// lengths itself. Apostrophes cut words here, so "don't" is looked up as "don" and "t".
std::optional<std::vector<float>> sentenceVector(const Embedding& e, std::string_view text) {
  constexpr float a = 0.001f;
  std::vector<float> sum(e.dimension, 0.f);
  float weights = 0;
  eachRun(text::lowercased(text), letterOrNumber, [&](std::string_view word) {
    auto found = e.index.find(std::string(word));
    if (found == e.index.end()) return;
    // The larger a word's share, the less it counts: a share of 0.001 gives a weight of 0.5, and a
    // share of 0.009 gives 0.1.
    const float weight = a / (a + e.shares[found->second]);
    const float* v = e.table.data() + size_t(found->second) * e.dimension;
    for (uint32_t i = 0; i < e.dimension; ++i) sum[i] += weight * v[i];
    weights += weight;
  });
  // No word was known, so there is nothing to average and the division below would be by zero.
  if (weights <= 0) return std::nullopt;
  float along = 0;
  for (uint32_t i = 0; i < e.dimension; ++i) {
    sum[i] /= weights;
    along += sum[i] * e.component[i];
  }
  // Subtracts the projection on component. This removes exactly that direction only because
  // component has unit length. It needs a second loop, since along is complete only after the
  // first.
  for (uint32_t i = 0; i < e.dimension; ++i) sum[i] -= along * e.component[i];
  return sum;
}

// --- The vector cache ------------------------------------------------------------

struct CacheEntry {
  int64_t generation = 0;
  std::shared_ptr<const std::vector<IndexSearchRow>> rows;
};
// Never held together with the embedding's lock, nor during a database read.
std::mutex cacheLock;
std::map<std::string, CacheEntry>& cache() {
  // One entry per project, keyed by the store's location. Callers hold cacheLock for as long as
  // they use the map or a reference into it.
  static std::map<std::string, CacheEntry> entries;
  return entries;
}

// --- Searching ------------------------------------------------------------------

struct Side {
  // What one kind of row, picture, speech or screen, says about one shot. meaning and exact both
  // lie between 0 and 1, hits holds the query words found, and start is set only for screen text.
  double meaning = 0;
  double exact = 0;
  std::string text;
  std::set<std::string> hits;
  double start = 0;
};

bool passes(const std::string& assetID, const Dailies* dailies, const Options& options) {
  // Without dailies the scene and circled options have no effect. With them, a take that has no
  // entry fails either option.
  if (!dailies) return true;
  auto info = dailies->takes.find(assetID);
  const TakeInfo* take = info == dailies->takes.end() ? nullptr : &info->second;
  if (options.sceneID && !(take && take->sceneID == options.sceneID)) return false;
  if (options.circledOnly && !(take && take->circled)) return false;
  return true;
}

double rounded(double score) {
  // Keeps three decimals, so 0.61249 becomes 0.612. Hits are ordered by this rounded score, and
  // closer ones count as ties.
  return std::round(score * 1000) / 1000;
}

// Each search word with its first spelling in the query, apostrophes kept,
// for the full-text table, which splits stored words at an apostrophe.
std::vector<std::pair<std::string, std::string>> searchTerms(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> terms;
  for (std::string& word : splitWords(text::lowercased(query))) {
    std::string token = withoutApostrophes(word);
    if (token.empty() || stopwords().count(token)) continue;
    // Duplicates are judged without apostrophes, and the first spelling stays. "The dog's dogs"
    // gives the single term "dogs", written "dog's": "the" is a stopword and the second word
    // repeats the token.
    if (std::any_of(terms.begin(), terms.end(), [&](const auto& t) { return t.first == token; })) continue;
    terms.emplace_back(std::move(token), std::move(word));
  }
  return terms;
}

}  // namespace

std::string_view label(Why why) {
  return why == Why::screen ? "on screen" : enumName(why);
}

// --- Words --------------------------------------------------------------------------

const std::set<std::string, std::less<>>& stopwords() {
  // Words about footage are dropped along with articles and prepositions, so "a shot of the dog"
  // looks up only "dog".
  static const std::set<std::string, std::less<>> words = {
      "a",   "an", "the",  "of", "at",  "in",  "on",    "and",  "or",   "with", "to",    "is",   "are",
      "for", "by", "from", "it", "her", "his", "their", "this", "that", "shot", "shots", "take", "takes"};
  return words;
}

std::vector<std::string> tokens(std::string_view query) {
  std::vector<std::string> out;
  for (auto& [token, written] : searchTerms(query)) out.push_back(std::move(token));
  return out;
}

// Reduces a word to a rough root so that its forms compare equal: "running" loses "ing", then the
// doubled "n", and meets "runs" at "run". Characters other than letters and numbers go first, so
// "dog's" is treated as "dogs".
std::string stem(std::string_view word) {
  std::u32string letters;
  for (char32_t c : codePoints(text::lowercased(word)))
    if (letterOrNumber(UChar32(c))) letters.push_back(c);
  // Only the first fitting suffix is removed, and at least three letters must remain, so "ring"
  // stays whole. "es" has to be tried before "s", or "boxes" would end as "boxe".
  for (std::u32string_view suffix : {U"ing", U"ed", U"es", U"s"}) {
    if (letters.size() > suffix.size() + 2 &&
        std::u32string_view(letters).substr(letters.size() - suffix.size()) == suffix) {
      letters.resize(letters.size() - suffix.size());
      break;
    }
  }
  // Undoubles a final consonant in words longer than three letters. "glasses" and "glass" both end
  // as "glas" this way, while "see" from "seeing" keeps its double vowel.
  const size_t n = letters.size();
  if (n > 3 && letters[n - 1] == letters[n - 2] &&
      std::u32string_view(U"aeiou").find(letters[n - 1]) == std::u32string_view::npos)
    letters.pop_back();
  return utf8(letters);
}

// Returns the words of the text that share a stem with a token, in text order and in their own
// spelling. Repeats that differ only in case are dropped, but "run" and "running" are both
// returned.
std::vector<std::string> matchedWords(std::string_view text, const std::vector<std::string>& tokens) {
  std::unordered_set<std::string> stems;
  for (const std::string& token : tokens) stems.insert(stem(token));
  std::unordered_set<std::string> seen;
  std::vector<std::string> out;
  if (stems.empty()) return out;
  for (std::string& word : splitWords(text)) {
    if (!stems.count(stem(word))) continue;
    if (seen.insert(text::lowercased(word)).second) out.push_back(std::move(word));
  }
  return out;
}

std::string screenLines(std::string_view text, const std::vector<std::string>& tokens) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size()) {
    size_t next = text.find('\n', at);
    if (next == std::string_view::npos) next = text.size();
    if (next > at) lines.emplace_back(text.substr(at, next - at));
    // Stepping past the break also ends the loop: for the last line next equals the text's size,
    // so at becomes one more than it.
    at = next + 1;
  }
  std::vector<std::string> matching;
  for (const std::string& line : lines)
    if (!matchedWords(line, tokens).empty() && matching.size() < 3) matching.push_back(line);
  if (!matching.empty()) return joined(matching, " · ");
  // No line matched, so the two longest stand in for the text. Length is counted in graphemes
  // rather than bytes, so lines in different scripts compare fairly.
  std::vector<size_t> order(lines.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::vector<size_t> lengths(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) lengths[i] = text::graphemeCount(lines[i]);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lengths[a] > lengths[b]; });
  std::set<std::string> longest;
  for (size_t i = 0; i < order.size() && i < 2; ++i) longest.insert(lines[order[i]]);
  // Going through the lines again, instead of following the sorted order, shows the chosen ones in
  // the order they had in the text.
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (longest.count(line)) kept.push_back(line);
  return joined(kept, " · ");
}

// --- Meaning --------------------------------------------------------------------------

std::optional<fs::path> wordsFile() {
  if (auto resources = Resources::folder()) return *resources / "Words" / "words.bin";
  return std::nullopt;
}

void forgetEmbedding() {
  // The next call to vector() loads the words file again.
  std::lock_guard guard(embeddingLock);
  embedding.reset();
}

std::optional<std::vector<float>> vector(std::string_view text) {
  const std::string trimmed = text::trimmed(text);
  if (trimmed.empty()) return std::nullopt;
  // Held through the computation as well as the loading, because forgetEmbedding() could otherwise
  // free the table while it is being read. A failed load leaves the pointer null, so the next call
  // tries again.
  std::lock_guard guard(embeddingLock);
  if (!embedding) {
    if (auto file = wordsFile()) embedding = loadEmbedding(*file);
    if (!embedding) return std::nullopt;
  }
  return sentenceVector(*embedding, trimmed);
}

// Turns the cosine of two vectors into a score from 0 to 1. Empty vectors, vectors of unequal size
// and vectors of zero length score 0.
double meaning(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.empty() || a.size() != b.size()) return 0;
  float dot = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    dot += a[i] * b[i];
    aa += a[i] * a[i];
    bb += b[i] * b[i];
  }
  if (!(aa > 0) || !(bb > 0)) return 0;
  const double c = double(dot / (std::sqrt(aa) * std::sqrt(bb)));
  // A cosine of 0.3 or less gives 0 and one of 0.52 or more gives 1; 0.41 lies halfway and gives
  // 0.5.
  const double m = std::min((c - 0.3) / 0.22, 1.0);
  return m < 0 || std::isnan(m) ? 0 : m;
}

std::shared_ptr<const std::vector<IndexSearchRow>> cachedVectors(ProjectStore& store) {
  IndexStore index = store.index();
  // Read before the rows on purpose: if the index changes in between, newer rows are stored under
  // the older number and are simply read again next time. The other order could mark old rows as
  // current.
  const int64_t generation = index.searchGeneration();
  const std::string key = store.url().string();
  {
    std::lock_guard guard(cacheLock);
    auto found = cache().find(key);
    if (found != cache().end() && found->second.generation == generation) return found->second.rows;
  }
  auto rows = std::make_shared<const std::vector<IndexSearchRow>>(index.searchVectors());
  // The lock is taken again only after the read. Callers that still hold the previous rows keep
  // them alive through their shared pointer.
  std::lock_guard guard(cacheLock);
  cache()[key] = {generation, rows};
  return rows;
}

// --- The searches ------------------------------------------------------------------------

std::vector<Hit> search(std::string_view query, ProjectStore& store, const Dailies* dailies, const Options& options) {
  const auto terms = searchTerms(query);
  std::vector<std::string> words;
  for (const auto& term : terms) words.push_back(term.first);
  // Made from the whole query, stopwords included, so a query without search terms can still find
  // shots by meaning.
  const std::optional<std::vector<float>> queryVector = vector(query);
  if (words.empty() && !queryVector) return {};

  IndexStore index = store.index();
  const std::vector<Shot> shots = index.shots();
  // The keys are views of the ids inside shots, so shots must stay unchanged while this map is in
  // use.
  std::unordered_map<std::string_view, const Shot*> byID;
  byID.reserve(shots.size());
  for (const Shot& shot : shots) byID.emplace(shot.id, &shot);
  auto known = [&](const std::string& shotID) { return byID.count(shotID) > 0; };

  std::unordered_map<std::string, Side> picture, spoken, screen;
  auto sides = [&](IndexSearchRow::Kind kind) -> std::unordered_map<std::string, Side>& {
    return kind == IndexSearchRow::Kind::words ? spoken : kind == IndexSearchRow::Kind::screen ? screen : picture;
  };

  if (queryVector) {
    const auto rows = cachedVectors(store);
    for (const IndexSearchRow& row : *rows) {
      if (!known(row.shotID) || !passes(row.assetID, dailies, options)) continue;
      if (options.wordsOnly && row.kind != IndexSearchRow::Kind::words) continue;
      if (!row.vector) continue;
      const double m = meaning(*queryVector, *row.vector);
      auto& map = sides(row.kind);
      auto found = map.find(row.shotID);
      // Keeps the closest row for each shot and kind. A row that scores 0 creates no side, and on
      // a tie the row seen first stays.
      if (m <= (found == map.end() ? 0.0 : found->second.meaning)) continue;
      Side& side = found == map.end() ? map[row.shotID] : found->second;
      side.meaning = m;
      side.text = row.text;
      // Identifies the screen item, so that its end time can be looked up once the hit is kept.
      if (row.kind == IndexSearchRow::Kind::screen) side.start = row.start;
    }
  }

  if (!words.empty()) {
    // Collects the query words found per spoken line and per screen item, since one line or item
    // is later chosen to stand for the shot.
    std::unordered_map<std::string, std::map<std::string, std::set<std::string>>> lines;
    std::unordered_map<std::string, std::map<double, std::pair<std::string, std::set<std::string>>>> items;
    for (const auto& [word, written] : terms) {
      for (const IndexStore::WordMatch& match : index.searchWord(written)) {
        const IndexSearchRow& row = match.row;
        if (!known(row.shotID) || !passes(row.assetID, dailies, options)) continue;
        switch (row.kind) {
          case IndexSearchRow::Kind::words:
            lines[row.shotID][row.text].insert(word);
            break;
          case IndexSearchRow::Kind::screen: {
            if (options.wordsOnly) break;
            auto& shotItems = items[row.shotID];
            auto item = shotItems.find(row.start);
            if (item == shotItems.end())
              item = shotItems.emplace(row.start, std::pair{row.text, std::set<std::string>{}}).first;
            item->second.second.insert(word);
            break;
          }
          case IndexSearchRow::Kind::picture: {
            if (options.wordsOnly) break;
            Side& side = picture[row.shotID];
            side.hits.insert(word);
            // Text from the closest row by meaning, if there was one, is kept.
            if (side.text.empty()) side.text = row.text;
            break;
          }
        }
      }
    }
    for (auto& [shotID, shotItems] : items) {
      // The item with the most words; the earliest among equals (the map is in start order).
      auto best = shotItems.begin();
      for (auto i = shotItems.begin(); i != shotItems.end(); ++i)
        if (i->second.second.size() > best->second.second.size()) best = i;
      // The text and start of the word match replace those found by meaning, while side.meaning
      // keeps its value.
      Side& side = screen[shotID];
      side.text = best->second.first;
      side.hits = best->second.second;
      side.start = best->first;
    }
    for (auto& [shotID, shotLines] : lines) {
      // The line with the most words; the first in code-point order among equals (the map's order).
      auto best = shotLines.begin();
      for (auto i = shotLines.begin(); i != shotLines.end(); ++i)
        if (i->second.size() > best->second.size()) best = i;
      Side& side = spoken[shotID];
      side.text = best->first;
      side.hits = best->second;
    }
    // The share of query words found: two of three give 0.667. Sides that were found by meaning
    // alone get 0.
    for (auto* map : {&picture, &spoken, &screen})
      for (auto& [shotID, side] : *map) side.exact = double(side.hits.size()) / double(words.size());
  }

  std::unordered_set<std::string_view> ids;
  for (auto* map : {&picture, &spoken, &screen})
    for (const auto& entry : *map) ids.insert(entry.first);
  const Side fresh;
  // Looks up without inserting, so the maps stay unchanged and a missing side reads as all zeros.
  auto sideOf = [&](const std::unordered_map<std::string, Side>& map, std::string_view id) -> const Side& {
    auto found = map.find(std::string(id));
    return found == map.end() ? fresh : found->second;
  };
  std::vector<Hit> hits;
  for (std::string_view id : ids) {
    auto found = byID.find(id);
    if (found == byID.end()) continue;
    const Shot& shot = *found->second;
    const Side &P = sideOf(picture, id), &W = sideOf(spoken, id), &S = sideOf(screen, id);
    // The best meaning and the best word share may come from different sides. A picture meaning of
    // 0.8 with every word spoken gives 0.48 + 0.4 = 0.88.
    const double score =
        0.6 * std::max({P.meaning, W.meaning, S.meaning}) + 0.4 * std::max({P.exact, W.exact, S.exact});
    if (score < floor) continue;
    const double p = 0.6 * P.meaning + 0.4 * P.exact, w = 0.6 * W.meaning + 0.4 * W.exact,
                 s = 0.6 * S.meaning + 0.4 * S.exact, top = std::max(p, w);
    Why why;
    // Screen text is the reason when its own score is highest, or when it holds at least half the
    // words and more than either other side. Otherwise picture and speech share the credit if both
    // contain query words and the weaker reaches 85% of the stronger: 0.8 and 0.7 pass, as 0.68 <=
    // 0.7. On a tie without that, picture wins.
    if (top < s || (S.exact >= 0.5 && S.exact > P.exact && S.exact > W.exact))
      why = Why::screen;
    else if (!P.hits.empty() && !W.hits.empty() && top * 0.85 <= std::min(p, w))
      why = Why::both;
    else if (w <= p)
      why = Why::picture;
    else
      why = Why::words;
    hits.push_back({shot.id, shot.assetID, rounded(score), why, {}, {}, shot.start, shot.end, {}});
  }
  // What a hit shows plays no part in its order, so only the hits kept are dressed.
  hits = bestPerTakeFirst(std::move(hits), options.limit);
  // Read at most once, and only if a kept hit was found through screen text.
  std::optional<std::vector<ScreenText>> onScreen;
  for (Hit& hit : hits) {
    const Shot& shot = *byID.at(hit.shotID);
    const Side &P = sideOf(picture, hit.shotID), &W = sideOf(spoken, hit.shotID), &S = sideOf(screen, hit.shotID);
    switch (hit.why) {
      case Why::screen: {
        hit.text = screenLines(S.text, words);
        if (!onScreen) onScreen = index.screenText();
        // The hit is narrowed from the whole shot to the time the text is on screen. If no item
        // has the same asset and start, the shot's own times remain.
        for (const ScreenText& item : *onScreen)
          if (item.assetID == shot.assetID && item.start == S.start) {
            hit.start = item.start;
            hit.end = item.end;
            break;
          }
        break;
      }
      case Why::picture:
      case Why::both:
        hit.text = shot.look ? shot.look->description : !P.text.empty() ? P.text : W.text;
        break;
      case Why::words:
        hit.text = "“" + W.text + "”";
        break;
    }
    // Taken from the text finally shown, so each word listed really occurs in it.
    hit.matched = matchedWords(hit.text, words);
    hit.keyframes = shot.keyframes;
  }
  return hits;
}

std::vector<Hit> similar(const std::string& shotID, ProjectStore& store, const Dailies* dailies,
                         const Options& options) {
  IndexStore index = store.index();
  const auto prints = index.featurePrints();
  auto own = prints.find(shotID);
  // A shot without a feature print has nothing to compare, so this is an error rather than an
  // empty result.
  if (own == prints.end()) throw KorvessanError("no_feature_print", "That shot hasn't been looked at yet.");
  const std::vector<Shot> shots = index.shots();
  std::unordered_map<std::string_view, const Shot*> byID;
  for (const Shot& shot : shots) byID.emplace(shot.id, &shot);
  const std::vector<float>& target = own->second;
  std::vector<Hit> hits;
  for (const auto& [id, print] : prints) {
    // Leaves out the shot itself and prints of another size, which could not be compared element
    // by element.
    if (id == shotID || print.size() != target.size()) continue;
    auto found = byID.find(id);
    if (found == byID.end()) continue;
    const Shot& shot = *found->second;
    if (!passes(shot.assetID, dailies, options)) continue;
    float sum = 0;
    for (size_t i = 0; i < print.size(); ++i) {
      const float d = print[i] - target[i];
      sum += d * d;
    }
    const double d = double(std::sqrt(sum));
    // Distance 0 scores 1, 0.7 scores 0.5, and 1.4 or more scores 0. The negated test below also
    // turns a NaN into 0.
    double score = 1 - d / 1.4;
    if (!(score >= 0)) score = 0;
    hits.push_back({id,
                    shot.assetID,
                    rounded(score),
                    Why::picture,
                    shot.look ? shot.look->description : "",
                    {},
                    shot.start,
                    shot.end,
                    shot.keyframes});
  }
  return bestPerTakeFirst(std::move(hits), options.limit);
}

// Puts the best hit of each asset first, then the remaining hits, both by falling score. Scores of
// 0.9 and 0.8 in one asset and 0.5 in another come out as 0.9, 0.5, 0.8.
std::vector<Hit> bestPerTakeFirst(std::vector<Hit> hits, int64_t limit) {
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.score != b.score) return a.score > b.score;
    // Breaking ties by id makes the order repeatable, since search() gathers its hits from an
    // unordered set.
    return a.shotID < b.shotID;
  });
  std::vector<Hit> first, rest;
  std::unordered_set<std::string> takes;
  for (Hit& hit : hits) (takes.insert(hit.assetID).second ? first : rest).push_back(std::move(hit));
  for (Hit& hit : rest) first.push_back(std::move(hit));
  // A limit of zero or less still returns one hit if there is one. Taking the smaller size means
  // resize only ever shortens the list.
  first.resize(std::min(first.size(), size_t(std::max<int64_t>(limit, 1))));
  return first;
}

void toJSON(JSONValue& out, const Hit& v) {
  out = JSONValue::object();
  put(out, "shotID", v.shotID);
  put(out, "assetID", v.assetID);
  put(out, "score", v.score);
  put(out, "why", v.why);
  put(out, "text", v.text);
  put(out, "matched", v.matched);
  put(out, "start", v.start);
  put(out, "end", v.end);
  put(out, "keyframes", v.keyframes);
}

void fromJSON(const JsonIn& in, Hit& v) {
  // The keys have to stay the same as in toJSON, or a hit written there could not be read back.
  in.req("shotID", v.shotID);
  in.req("assetID", v.assetID);
  in.req("score", v.score);
  in.req("why", v.why);
  in.req("text", v.text);
  in.req("matched", v.matched);
  in.req("start", v.start);
  in.req("end", v.end);
  in.req("keyframes", v.keyframes);
}

}  // namespace korvessan::FootageSearch
