#include "media/sound/RobertaTokenizer.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "media/neural/ModelFolder.hpp"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

KorvessanError tokenizerUnreadable(const std::string& why) {
  return KorvessanError("sound_model_unreadable", why);
}

// The most each of the tokenizer's files may hold: several times what a
// RoBERTa tokenizer's hold (a vocabulary of 0.9 MB, merges of 0.5 MB, a few
// kilobytes of settings), so that reading one is bounded before it starts.
constexpr uintmax_t largestList = 4u << 20, largestSettings = 1u << 20;

// Read as the model's own settings are: a pipe or anything else put at a
// file's name, even between its check and its opening, never holds the load.
std::string tokenizerText(const fs::path& file, uintmax_t most) {
  return nn::readModelFile(file, "sound_model_unreadable", most, "a tokenizer's");
}

JSONValue tokenizerJSON(const fs::path& file, uintmax_t most) {
  try {
    JSONValue v = json::parse(tokenizerText(file, most));
    if (v.is_object()) return v;
  } catch (const KorvessanError& e) {
    if (e.code() == "sound_model_unreadable") throw;
  }
  throw tokenizerUnreadable(file.filename().string() + " is damaged");
}

// GPT-2's split: contractions, then runs of letters, of digits or of other
// marks, each with the one space before it, and runs of white space, a run
// before a word leaving its last space to the word. White space is Unicode's
// White_Space, as the model's own tokenizer takes it.
constexpr const char* gpt2SplitPattern =
    "'s|'t|'re|'ve|'m|'ll|'d| ?\\p{L}+| ?\\p{N}+| ?[^\\p{White_Space}\\p{L}\\p{N}]+"
    "|\\p{White_Space}+(?!\\P{White_Space})|\\p{White_Space}+";

// GPT-2's spelling of bytes as printable characters: the printable Latin-1
// bytes stand for themselves, the others for U+0100 on in byte order.
std::string bpeByteCharacter(unsigned byte) {
  static const auto table = [] {
    std::array<char32_t, 256> t{};
    char32_t next = 256;
    for (unsigned b = 0; b < 256; ++b) {
      const bool printable = (b >= '!' && b <= '~') || (b >= 0xA1 && b <= 0xAC) || (b >= 0xAE);
      t[b] = printable ? char32_t(b) : next++;
    }
    return t;
  }();
  std::string out;
  icu::UnicodeString(UChar32(table[byte])).toUTF8String(out);
  return out;
}

uint64_t bpePairKey(int left, int right) {
  return (uint64_t(uint32_t(left)) << 32) | uint32_t(right);
}

}  // namespace

struct RobertaTokenizer::Data {
  std::unordered_map<std::string, int> vocab;
  struct Merge {
    int rank = 0, id = 0;
  };
  std::unordered_map<uint64_t, Merge> merges;
  std::array<int, 256> byteIds{};
  struct Special {
    icu::UnicodeString text;
    int id = 0;
    bool lstrip = false, rstrip = false;
  };
  std::vector<Special> specials;
  int cls = 0, sep = 0;
  std::optional<int> pad;
  size_t longest = 0, vocabularySize = 0;
  std::unique_ptr<icu::RegexPattern> pattern;

  int id(const std::string& token, const char* file) const {
    auto it = vocab.find(token);
    if (it == vocab.end()) throw tokenizerUnreadable(std::string(file) + " names a token vocab.json doesn't have");
    return it->second;
  }

  // One piece's ids: its bytes merged, lowest rank first, every place the
  // pair stands at once, until no pair of neighbours was learnt.
  void merge(const std::string& bytes, std::vector<int>& out) const {
    std::vector<int> symbols;
    symbols.reserve(bytes.size());
    for (unsigned char b : bytes) symbols.push_back(byteIds[b]);
    std::vector<int> next;
    while (symbols.size() > 1) {
      const Merge* best = nullptr;
      uint64_t bestKey = 0;
      for (size_t i = 0; i + 1 < symbols.size(); ++i) {
        auto it = merges.find(bpePairKey(symbols[i], symbols[i + 1]));
        if (it != merges.end() && (!best || it->second.rank < best->rank)) {
          best = &it->second;
          bestKey = it->first;
        }
      }
      if (!best) break;
      next.clear();
      for (size_t i = 0; i < symbols.size();) {
        if (i + 1 < symbols.size() && bpePairKey(symbols[i], symbols[i + 1]) == bestKey) {
          next.push_back(best->id);
          i += 2;
        } else {
          next.push_back(symbols[i++]);
        }
      }
      symbols.swap(next);
    }
    out.insert(out.end(), symbols.begin(), symbols.end());
  }
};

RobertaTokenizer::RobertaTokenizer(const fs::path& folder, size_t longest) : d_(std::make_unique<Data>()) {
  Data& d = *d_;
  const JSONValue config = tokenizerJSON(folder / "tokenizer_config.json", largestSettings);
  const std::string kind = json::asString(json::member(config, "tokenizer_class")).value_or("RobertaTokenizer");
  if (!kind.starts_with("RobertaTokenizer") || json::member(config, "add_prefix_space") == true)
    throw tokenizerUnreadable("tokenizer_config.json names a tokenizer other than RoBERTa's");
  d.longest = longest;
  if (const JSONValue& most = json::member(config, "model_max_length"); !most.is_null()) {
    auto n = json::asDouble(most);
    if (!n || *n < 2) throw tokenizerUnreadable("tokenizer_config.json is damaged");
    // An unbounded tokenizer says so with a huge number.
    if (*n < 1e15) d.longest = std::min(longest, size_t(*n));
  }
  if (d.longest < 2) throw tokenizerUnreadable("the tokenizer's length doesn't fit the model");

  const JSONValue vocab = tokenizerJSON(folder / "vocab.json", largestList);
  for (const auto& [token, id] : vocab.items()) {
    if (!id.is_number_integer() || id.get<int64_t>() < 0 || id.get<int64_t>() >= INT_MAX)
      throw tokenizerUnreadable("vocab.json is damaged");
    d.vocab.emplace(token, id.get<int>());
    d.vocabularySize = std::max(d.vocabularySize, id.get<size_t>() + 1);
  }
  for (unsigned b = 0; b < 256; ++b) d.byteIds[b] = d.id(bpeByteCharacter(b), "the byte alphabet");

  std::stringstream merges(tokenizerText(folder / "merges.txt", largestList));
  int rank = 0;
  for (std::string line; std::getline(merges, line);) {
    if (rank == 0 && line.starts_with("#version")) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t space = line.find(' ');
    if (line.empty() || space == 0 || space == std::string::npos || space + 1 == line.size() ||
        line.find(' ', space + 1) != std::string::npos)
      throw tokenizerUnreadable("merges.txt is damaged");
    const std::string left = line.substr(0, space), right = line.substr(space + 1);
    // A later line for the same pair takes its place, as in the model's own tokenizer.
    d.merges[bpePairKey(d.id(left, "merges.txt"), d.id(right, "merges.txt"))] = {rank++,
                                                                                 d.id(left + right, "merges.txt")};
  }
  if (d.merges.empty()) throw tokenizerUnreadable("merges.txt is damaged");

  const JSONValue specials = tokenizerJSON(folder / "special_tokens_map.json", largestSettings);
  auto special = [&](const JSONValue& entry) {
    Data::Special s;
    std::string text;
    if (entry.is_string()) {
      text = entry.get<std::string>();
    } else {
      text = json::asString(json::member(entry, "content")).value_or("");
      s.lstrip = json::member(entry, "lstrip") == true;
      s.rstrip = json::member(entry, "rstrip") == true;
    }
    if (text.empty()) throw tokenizerUnreadable("special_tokens_map.json is damaged");
    s.text = icu::UnicodeString::fromUTF8(text);
    s.id = d.id(text, "special_tokens_map.json");
    for (const Data::Special& other : d.specials)
      if (other.text == s.text) return s.id;
    d.specials.push_back(s);
    return s.id;
  };
  for (const auto& [key, entry] : specials.items())
    if (key.ends_with("_token")) special(entry);
  if (const JSONValue& more = json::member(specials, "additional_special_tokens"); more.is_array())
    for (const JSONValue& entry : more) special(entry);
  if (!json::member(specials, "pad_token").is_null()) d.pad = special(json::member(specials, "pad_token"));
  d.cls = special(json::member(specials, "cls_token"));
  d.sep = special(json::member(specials, "sep_token"));

  UErrorCode status = U_ZERO_ERROR;
  UParseError error;
  d.pattern.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(gpt2SplitPattern), error, status));
  if (U_FAILURE(status)) throw KorvessanError("internal_error", "The tokenizer's split pattern doesn't compile.");
}

RobertaTokenizer::~RobertaTokenizer() = default;

size_t RobertaTokenizer::maxLength() const {
  return d_->longest;
}

size_t RobertaTokenizer::vocabularySize() const {
  return d_->vocabularySize;
}

std::optional<int> RobertaTokenizer::padding() const {
  return d_->pad;
}

std::vector<int> RobertaTokenizer::ids(std::string_view text) const {
  if (text.size() > (size_t(1) << 30))
    throw KorvessanError("bad_argument", "A text for the sound model is longer than 1 GB.");
  const Data& d = *d_;
  const size_t room = d.longest - 2;
  std::vector<int> out{d.cls};
  const icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(d.pattern->matcher(status));
  if (U_FAILURE(status)) throw KorvessanError("internal_error", "The tokenizer's split pattern can't be used.");
  auto full = [&] { return out.size() - 1 >= room; };
  // Plain text between special tokens, split and merged piece by piece.
  auto plain = [&](int32_t from, int32_t to) {
    if (from >= to || full()) return;
    const icu::UnicodeString part(s, from, to - from);
    matcher->reset(part);
    std::string bytes;
    while (!full() && matcher->find(status) && U_SUCCESS(status)) {
      const int32_t a = matcher->start(status), b = matcher->end(status);
      bytes.clear();
      part.tempSubStringBetween(a, b).toUTF8String(bytes);
      d.merge(bytes, out);
    }
  };
  // Where each special token is next found at or after `at`, looked for again only once passed.
  std::vector<int32_t> next(d.specials.size(), -2);
  int32_t at = 0;
  while (at < s.length() && !full()) {
    size_t best = d.specials.size();
    for (size_t i = 0; i < d.specials.size(); ++i) {
      if (next[i] != -1 && next[i] < at) next[i] = s.indexOf(d.specials[i].text, at);
      if (next[i] < 0) continue;
      // The leftmost match, and of those the longest.
      if (best == d.specials.size() || next[i] < next[best] ||
          (next[i] == next[best] && d.specials[i].text.length() > d.specials[best].text.length()))
        best = i;
    }
    if (best == d.specials.size()) {
      plain(at, s.length());
      break;
    }
    const Data::Special& found = d.specials[best];
    int32_t start = next[best], end = start + found.text.length();
    if (found.lstrip)
      while (start > at && u_isUWhiteSpace(s.char32At(s.moveIndex32(start, -1)))) start = s.moveIndex32(start, -1);
    if (found.rstrip)
      while (end < s.length() && u_isUWhiteSpace(s.char32At(end))) end = s.moveIndex32(end, 1);
    plain(at, start);
    if (!full()) out.push_back(found.id);
    at = end;
  }
  if (out.size() - 1 > room) out.resize(room + 1);
  out.push_back(d.sep);
  return out;
}

}  // namespace korvessan
