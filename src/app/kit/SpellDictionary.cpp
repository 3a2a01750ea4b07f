#include "app/kit/SpellDictionary.hpp"

#include "core/support/KorvessanLog.hpp"

#include <QLocale>

#include <enchant.h>

#include <array>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace korvessan {

namespace {

struct Common {
  std::string_view language;
  std::array<std::string_view, 5> words;
};

// Words every list of a language knows. A list that lacks one of them is
// broken (empty, garbage, or cut short by a word count that lies), and would
// mark every word of a note.
constexpr std::array<Common, 8> commonWords = {{
    {"en", {"the", "and", "of", "to", "is"}},
    {"de", {"der", "die", "und", "ist", "nicht"}},
    {"fr", {"le", "la", "et", "est", "pas"}},
    {"es", {"el", "la", "que", "los", "por"}},
    {"it", {"il", "la", "che", "non", "per"}},
    {"pt", {"que", "de", "para", "com", "uma"}},
    {"nl", {"de", "het", "en", "een", "niet"}},
    {"sv", {"och", "det", "att", "inte", "som"}},
}};

// The first common word of the tag's language the list lacks, or none;
// a language without words here is taken as it is.
std::optional<std::string_view> lacking(str_enchant_dict* dict, const QString& tag) {
  const std::string language = tag.section(u'_', 0, 0).section(u'-', 0, 0).toLower().toStdString();
  for (const Common& common : commonWords) {
    if (common.language != language) continue;
    for (std::string_view word : common.words)
      if (enchant_dict_check(dict, word.data(), ssize_t(word.size())) != 0) return word;
  }
  return std::nullopt;
}

// Said once a process for each list.
void sayBroken(const QString& tag, std::string_view word) {
  static std::mutex lock;
  static std::set<QString> said;
  {
    std::lock_guard guard(lock);
    if (!said.insert(tag).second) return;
  }
  KorvessanLog::warning("The spelling dictionary for " + tag.toStdString() + " doesn’t know the word “" +
                            std::string(word) + "”, so it’s taken as broken and notes are checked against none.",
                        "app");
}

}  // namespace

SpellDictionary::SpellDictionary(const QString& language) {
  if (language.isEmpty()) return;
  broker_ = enchant_broker_init();
  if (!broker_) return;
  const QByteArray tag = language.toUtf8();
  // Asked first, so a missing list is no error the broker keeps.
  if (enchant_broker_dict_exists(broker_, tag.constData()))
    dict_ = enchant_broker_request_dict(broker_, tag.constData());
  if (!dict_) return;
  if (const auto word = lacking(dict_, language)) {
    sayBroken(language, *word);
    enchant_broker_free_dict(broker_, dict_);
    dict_ = nullptr;
    return;
  }
  language_ = language;
}

SpellDictionary::~SpellDictionary() {
  if (dict_) enchant_broker_free_dict(broker_, dict_);
  if (broker_) enchant_broker_free(broker_);
}

const SpellDictionary& SpellDictionary::user() {
  static const std::unique_ptr<SpellDictionary> found = [] {
    const QString name = QLocale().name();
    QStringList tags;
    // "C" names no language.
    if (name.size() > 1 && name != u"C") tags << name << name.section(u'_', 0, 0);
    tags << QStringLiteral("en_US");
    for (const QString& tag : tags) {
      auto dictionary = std::make_unique<SpellDictionary>(tag);
      if (dictionary->available()) return dictionary;
    }
    return std::make_unique<SpellDictionary>(QString());
  }();
  return *found;
}

bool SpellDictionary::misspelt(const QString& word) const {
  if (!dict_ || word.isEmpty()) return false;
  const QByteArray utf8 = word.toUtf8();
  // Below zero is the list's own failure, which marks nothing.
  return enchant_dict_check(dict_, utf8.constData(), utf8.size()) > 0;
}

QStringList SpellDictionary::suggestions(const QString& word, int most) const {
  QStringList out;
  if (!dict_ || word.isEmpty() || most <= 0) return out;
  const QByteArray utf8 = word.toUtf8();
  size_t count = 0;
  char** found = enchant_dict_suggest(dict_, utf8.constData(), utf8.size(), &count);
  if (!found) return out;
  for (size_t i = 0; i < count && out.size() < most; ++i) {
    const QString guess = QString::fromUtf8(found[i]);
    if (!guess.isEmpty() && !out.contains(guess)) out << guess;
  }
  enchant_dict_free_string_list(dict_, found);
  return out;
}

}  // namespace korvessan
