/*
 * Words a spend question and reads hints out of its texts. Both line() and moneyIn() cut a
 * sentence into runs that join back into the full text, with the amounts flagged. The label checks
 * share one prefix test, and nothing is kept between calls but a compiled pattern.
 */
#include "app/rooms/notes/SpendTexts.hpp"

#include "core/made/MadeEstimator.hpp"

#include <QRegularExpression>
#include <QString>

#include <cctype>
#include <charconv>

namespace korvessan::SpendTexts {

namespace {

// `prefix` must be given in lower case, since only `text` is lowered before comparing.
bool beginsWithIgnoringCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

// The second amount is a sum: an estimate of 2 with 5 already spent this turnover shows 7 against
// the limit.
std::vector<Run> line(const SpendAsk& spend) {
  return {{"About ", false},
          {MadeFormat::money(spend.estimate), true},
          {". ", false},
          {"This turnover would reach ", false},
          {MadeFormat::money(spend.estimate + spend.turnoverSpent), true},
          {" of your ", false},
          {MadeFormat::money(spend.limit), true},
          {" limit.", false}};
}

// Joins the same runs, so the spoken and the shown sentence can't drift apart.
std::string spokenLine(const SpendAsk& spend) {
  std::string out;
  for (const auto& run : line(spend)) out += run.text;
  return out;
}

std::vector<Run> moneyIn(const std::string& text) {
  std::vector<Run> runs;
  // ASCII only, so byte offsets and the pattern agree.
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$') continue;
    size_t j = i + 1;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    // Wants a digit after "$", then a point and two digits, checking the bounds before reading
    // them. "Costs $4.25 now" splits into "Costs ", "$4.25" and " now", while "$5" and "$1,200.00"
    // stay among the words.
    if (j == i + 1 || j + 2 >= text.size() || text[j] != '.' ||
        !std::isdigit(static_cast<unsigned char>(text[j + 1])) ||
        !std::isdigit(static_cast<unsigned char>(text[j + 2])))
      continue;
    if (i > from) runs.push_back({text.substr(from, i - from), false});
    runs.push_back({text.substr(i, j + 3 - i), true});
    from = j + 3;
    // The loop's own increment then lands on the first character after the amount.
    i = from - 1;
  }
  if (from < text.size()) runs.push_back({text.substr(from), false});
  return runs;
}

// Only the first match counts: "1.5× or 2×" gives 1.5. Both bounds are exclusive, so "4×" falls
// back to 1.
double reframe(const std::string& label, const std::string& questionText) {
  if (!beginsWithIgnoringCase(label, "reframe")) return 1;
  static const QRegularExpression pattern(QStringLiteral("[0-9]+(\\.[0-9]+)?×"));
  const auto match = pattern.match(QString::fromStdString(questionText));
  if (!match.hasMatch()) return 1;
  // "×" is one UTF-16 unit, so dropping it leaves just the number.
  const std::string number = match.captured(0).chopped(1).toStdString();
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size()) return 1;
  return value > 1 && value < 4 ? value : 1;
}

bool searches(const std::string& label) {
  return beginsWithIgnoringCase(label, "find") || beginsWithIgnoringCase(label, "search");
}

}  // namespace korvessan::SpendTexts
