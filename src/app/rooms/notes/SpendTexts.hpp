#pragma once

// The words of a spend question: what it would cost against the turnover's
// limit, and a choice's detail with its dollar amounts set apart.

#include "core/directing/EditorQuestion.hpp"

#include <string>
#include <vector>

namespace korvessan::SpendTexts {

// One stretch of words; `money` ones are set in the monospaced face.
struct Run {
  std::string text;
  bool money = false;
  friend bool operator==(const Run&, const Run&) = default;
};

// "About $e. This turnover would reach $t of your $l limit.", in eight runs.
std::vector<Run> line(const SpendAsk& spend);
std::string spokenLine(const SpendAsk& spend);

// The amounts written as "$" digits "." two digits, apart from the words
// around them; an empty text gives no runs.
std::vector<Run> moneyIn(const std::string& text);

// The zoom previewing a reframe: the first "N×" of the question when the
// choice's label begins with "reframe" and 1 < N < 4, else 1.
double reframe(const std::string& label, const std::string& questionText);

// A choice without a take that looks for one gets the magnifying-glass tile.
bool searches(const std::string& label);

}  // namespace korvessan::SpendTexts
