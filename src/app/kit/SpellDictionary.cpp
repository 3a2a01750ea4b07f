#include "app/kit/SpellDictionary.hpp"

#include <QLocale>

#include <enchant.h>

namespace korvessan {

SpellDictionary::SpellDictionary(const QString& language) {
  if (language.isEmpty()) return;
  broker_ = enchant_broker_init();
  if (!broker_) return;
  const QByteArray tag = language.toUtf8();
  // Asked first, so a missing list is no error the broker keeps.
  if (enchant_broker_dict_exists(broker_, tag.constData()))
    dict_ = enchant_broker_request_dict(broker_, tag.constData());
  if (dict_) language_ = language;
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
