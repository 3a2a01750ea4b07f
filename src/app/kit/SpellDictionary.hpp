#pragma once

// One language's word list from the desktop's spelling library (Enchant, over
// the Hunspell dictionaries the system has). A language the desktop has no
// list for gives a dictionary that knows nothing: it finds no word misspelt
// and suggests nothing, so a field over it marks nothing. A list that lacks
// its language's most common words is broken and taken as none, said once in
// the log.

#include <QString>
#include <QStringList>

struct str_enchant_broker;
struct str_enchant_dict;

namespace korvessan {

class SpellDictionary {
public:
  // The list of a language tag ("en_US", "fi"), if the desktop has one.
  explicit SpellDictionary(const QString& language);
  ~SpellDictionary();
  SpellDictionary(const SpellDictionary&) = delete;
  SpellDictionary& operator=(const SpellDictionary&) = delete;

  // The director's: the locale's language ("fi_FI", then "fi"), else
  // US English, else none. Made once, on first use.
  static const SpellDictionary& user();

  bool available() const { return dict_ != nullptr; }
  // The tag of the list found, empty when none was.
  const QString& language() const { return language_; }
  // Whether the list lacks the word; an empty word and a missing list never do.
  bool misspelt(const QString& word) const;
  // The list's guesses for a word, best first, at most `most`.
  QStringList suggestions(const QString& word, int most) const;

private:
  str_enchant_broker* broker_ = nullptr;
  str_enchant_dict* dict_ = nullptr;
  QString language_;
};

}  // namespace korvessan
