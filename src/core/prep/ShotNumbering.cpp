/*
 * Gives setups their numbers and shots their codes, then keeps the breakdown's texts in step with
 * those codes. While okAt is empty, everything is numbered afresh by where it first appears in the
 * script; once it is set, existing codes stay and blank ones are filled in. Either way the shots
 * end up in slate order. The texts are handled in a second step, which compares the codes shots
 * had earlier, by shot id, with the ones they have now. That map must therefore be gathered before
 * numbering runs, and the texts followed afterwards.
 */
#include "core/prep/ShotNumbering.hpp"

#include "core/prep/PrepRegex.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>

namespace korvessan::prep {

std::string letter(int64_t position) {
  if (position >= 0 && position <= 25) return std::string(1, static_cast<char>('A' + position));
  // Position 26 gives Z1 and 27 gives Z2. The pattern in shotNumber and the length comparison in
  // number both depend on this form.
  return "Z" + std::to_string(position - 25);
}

namespace {

// The largest value, so whatever has no row in the script sorts after everything that has one.
constexpr int64_t kNoRow = std::numeric_limits<int64_t>::max();

// The smallest script position among the shot's rows. Row ids the script doesn't hold are passed
// over, and a shot left with none gets kNoRow.
int64_t firstRow(const BreakdownShot& shot, const std::unordered_map<std::string, int64_t>& rowPositions) {
  int64_t first = kNoRow;
  for (const std::string& id : shot.rowIDs)
    if (auto it = rowPositions.find(id); it != rowPositions.end()) first = std::min(first, it->second);
  return first;
}

const Regex& shotNumber() {
  // One to three digits, then a capital or Z with digits, standing alone: 12B and 3Z2 match. The
  // look-behind keeps out the tails of 1.5K, $20K and v12B.
  static const Regex pattern("(?<![\\w.:$])\\d{1,3}(?:Z\\d+|[A-Z])(?!\\w)");
  return pattern;
}

}  // namespace

void number(Breakdown& b, const AVScript& script) {
  std::unordered_map<std::string, int64_t> rowPositions;
  // Positions count from 1, and emplace keeps the first position if a row id is repeated.
  for (size_t i = 0; i < script.rows.size(); ++i) rowPositions.emplace(script.rows[i].id, static_cast<int64_t>(i) + 1);

  if (!b.okAt) {
    std::unordered_map<std::string, int64_t> setupFirst;
    for (const BreakdownShot& shot : b.shots) {
      int64_t first = firstRow(shot, rowPositions);
      auto [it, added] = setupFirst.emplace(shot.setupID, first);
      if (!added) it->second = std::min(it->second, first);
    }
    auto firstOf = [&](const BreakdownSetup& s) {
      auto it = setupFirst.find(s.id);
      return it == setupFirst.end() ? kNoRow : it->second;
    };
    // Setups marked noCamera go after the others, and an unset flag counts as false. Within each
    // group the earliest row decides, so a setup without shots comes last. The stable sort leaves
    // ties in their present order, which keeps numbers steady from pass to pass.
    std::stable_sort(b.setups.begin(), b.setups.end(), [&](const BreakdownSetup& x, const BreakdownSetup& y) {
      bool xn = x.noCamera == true, yn = y.noCamera == true;
      if (xn != yn) return !xn;
      return firstOf(x) < firstOf(y);
    });
    for (size_t i = 0; i < b.setups.size(); ++i) b.setups[i].number = static_cast<int64_t>(i) + 1;
    for (const BreakdownSetup& setup : b.setups) {
      std::vector<BreakdownShot*> mine;
      for (BreakdownShot& shot : b.shots)
        if (shot.setupID == setup.id) mine.push_back(&shot);
      std::stable_sort(mine.begin(), mine.end(), [&](const BreakdownShot* x, const BreakdownShot* y) {
        return firstRow(*x, rowPositions) < firstRow(*y, rowPositions);
      });
      // Setup 2 with shots first seen at rows 9 and 4 gives 2A to the one at row 4 and 2B to the
      // other.
      for (size_t k = 0; k < mine.size(); ++k)
        mine[k]->code = std::to_string(setup.number) + letter(static_cast<int64_t>(k));
    }
  } else {
    for (BreakdownShot& shot : b.shots) {
      if (!shot.code.empty()) continue;
      const BreakdownSetup* setup = b.setup(shot.setupID);
      if (!setup) continue;
      // Gathered again for each blank shot, so a code handed out a moment ago counts as taken.
      // With 3A and 3C in use, the next blank shot of setup 3 gets 3B.
      std::set<std::string> taken;
      for (const BreakdownShot& other : b.shots)
        if (other.setupID == setup->id) taken.insert(other.code);
      // Past Z the same run of letters goes on (Z1, Z2, ...) as before the OK,
      // so codes stay distinct and readable as slates.
      for (int64_t k = 0;; ++k) {
        std::string code = std::to_string(setup->number) + letter(k);
        if (!taken.count(code)) {
          shot.code = code;
          break;
        }
      }
    }
  }

  std::unordered_map<std::string, int64_t> setupNumbers;
  for (const BreakdownSetup& s : b.setups) setupNumbers.emplace(s.id, s.number);
  auto numberOf = [&](const BreakdownShot& s) {
    auto it = setupNumbers.find(s.setupID);
    // A shot whose setup isn't found counts as 0 and so sorts ahead of setups numbered from 1.
    return it == setupNumbers.end() ? int64_t(0) : it->second;
  };
  auto before = [&](const BreakdownShot& x, const BreakdownShot& y) {
    int64_t nx = numberOf(x), ny = numberOf(y);
    if (nx != ny) return nx < ny;
    // Shorter codes first, since plain text order would put 2Z10 before 2Z9.
    if (x.code.size() != y.code.size()) return x.code.size() < y.code.size();
    return x.code < y.code;
  };
  // Usually in order already; else the shots move once, not at every step
  // of the sort.
  if (std::is_sorted(b.shots.begin(), b.shots.end(), before)) return;
  std::vector<size_t> order(b.shots.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return before(b.shots[x], b.shots[y]); });
  std::vector<BreakdownShot> sorted;
  sorted.reserve(order.size());
  for (size_t i : order) sorted.push_back(std::move(b.shots[i]));
  b.shots = std::move(sorted);
}

std::vector<std::string> keepNumbers(Breakdown& b, const std::map<std::string, std::string>& before) {
  std::map<std::string, std::string> nowByID;
  std::set<std::string> current;
  for (const BreakdownShot& shot : b.shots) {
    nowByID.emplace(shot.id, shot.code);
    current.insert(shot.code);
  }
  std::map<std::string, std::string> changed;
  std::set<std::string> gone;
  // Sorts the earlier codes into moved and removed. If 2A was taken out and the old 2B is now 2A,
  // then gone holds 2A and changed maps 2B to 2A. A mention of 2B is rewritten, while a mention of
  // 2A is reported as naming another shot now.
  for (const auto& [id, code] : before) {
    if (code.empty()) continue;
    auto it = nowByID.find(id);
    if (it == nowByID.end())
      gone.insert(code);
    else if (it->second != code)
      changed[code] = it->second;
  }

  std::vector<std::string> messages;  // in order of occurrence
  // One matcher for every field: making one per field cost more than the matching.
  UErrorCode made = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(shotNumber().pattern().matcher(made));
  if (U_FAILURE(made)) return {};
  auto follow = [&](std::string& field, const std::string& label) {
    // A number needs a digit: plain ASCII text without one can hold none.
    if (std::none_of(field.begin(), field.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80 || (c >= '0' && c <= '9'); }))
      return;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = unicode(field);
    // The matcher reads text in place rather than copying it, so text must stay alive and
    // unaltered during the search. Edits go to out instead.
    m->reset(text);
    struct Match {
      int32_t start, end;
      std::string code;
    };
    std::vector<Match> matches;
    while (m->find()) {
      int32_t start = m->start(status), end = m->end(status);
      matches.push_back({start, end, utf8(text.tempSubStringBetween(start, end))});
    }
    std::vector<std::string> found;
    icu::UnicodeString out = text;
    bool replaced = false;
    // Working from the end keeps the offsets of earlier matches valid when a replacement differs
    // in length. Each mention is looked up once, by its old code, so two shots that swapped codes
    // come out right: "2A and 2B" becomes "2B and 2A".
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
      const std::string& code = it->code;
      // Moved codes are tried first, then removed ones. A code that still names its shot passes in
      // silence, as do 2D, 3D and unknown codes ending in K, X or P, such as 4K.
      if (auto c = changed.find(code); c != changed.end()) {
        out.replace(it->start, it->end - it->start, unicode(c->second));
        replaced = true;
      } else if (gone.count(code)) {
        found.push_back(current.count(code) ? label + " names " + code + ": that shot was taken out, and " + code +
                                                  " is another shot now."
                                            : label + " names " + code + ": that shot was taken out.");
      } else if (current.count(code)) {
      } else if (code.ends_with('K') || code.ends_with('X') || code.ends_with('P') || code == "2D" || code == "3D") {
      } else {
        found.push_back(label + " names " + code + ", but no shot has that number.");
      }
    }
    // Found last to first; their places in the text run first to last.
    messages.insert(messages.end(), found.rbegin(), found.rend());
    if (replaced) field = utf8(out);
  };
  // Labels use the new setup numbers and shot codes, so numbering must be finished by now.
  for (BreakdownSetup& setup : b.setups)
    if (setup.needs) follow(*setup.needs, "Setup " + std::to_string(setup.number));
  for (BreakdownShot& shot : b.shots) {
    follow(shot.what, shot.code);
    if (shot.how) follow(*shot.how, shot.code);
    if (shot.why) follow(*shot.why, shot.code);
    if (shot.makePlan) follow(*shot.makePlan, shot.code + "’s plan");
  }
  // Each message once, at the place of its last occurrence.
  std::vector<std::string> result;
  std::set<std::string> seen;
  // Walking backwards makes the last occurrence the one that is kept: X, Y, X comes back as Y, X.
  for (auto it = messages.rbegin(); it != messages.rend(); ++it)
    if (seen.insert(*it).second) result.push_back(*it);
  std::reverse(result.begin(), result.end());
  return result;
}

}  // namespace korvessan::prep
