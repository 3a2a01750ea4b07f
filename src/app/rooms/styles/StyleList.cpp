/*
 * Filters the styles by the typed words and tracks which row is highlighted and which style is
 * chosen. The visible rows aren't stored: shown() filters again on each call, so drawing, key
 * moves and picking work from the current styles and query. The highlight is an index into those
 * rows, while the choice is a style id. Picking only emits `picked`, and chosen_ changes through
 * setChosen.
 */
#include "app/rooms/styles/StyleList.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/SettingsLink.hpp"
#include "app/models/StyleSamples.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "core/text/Unicode.hpp"

#include <algorithm>

namespace korvessan {

namespace StyleListRows {

namespace {

std::vector<std::string> wordsOf(const std::string& query) {
  std::vector<std::string> words;
  const std::string lower = text::lowercased(query);
  size_t start = 0;
  // Each pass moves start past the space it found, and the last pass sets it to size + 1, which
  // ends the loop. Doubled spaces give no word: " Fast  talk" becomes "fast" and "talk".
  while (start <= lower.size()) {
    size_t end = lower.find(' ', start);
    if (end == std::string::npos) end = lower.size();
    if (end > start) words.push_back(lower.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Words match anywhere in the text, even inside another word, and in any order. With no words the
// answer is true, so an empty query shows each row.
bool holdsAll(const std::string& haystack, const std::vector<std::string>& words) {
  return std::all_of(words.begin(), words.end(),
                     [&](const std::string& w) { return haystack.find(w) != std::string::npos; });
}

}  // namespace

std::vector<std::optional<Style>> rows(const std::vector<Style>& styles, const std::string& query) {
  const std::vector<std::string> words = wordsOf(query);
  std::vector<std::optional<Style>> out;
  if (holdsAll("none no style", words)) out.push_back(std::nullopt);
  for (const Style& style : styles)
    if (holdsAll(text::lowercased(style.name + " " + style.summary + " " + style.contents.line()), words))
      out.push_back(style);
  return out;
}

std::string noMatch(const std::string& query) {
  return "No styles match “" + text::trimmedOfSpaces(query) + "”.";
}

int startingRow(const std::vector<std::optional<Style>>& rows, const std::optional<std::string>& chosen) {
  for (size_t i = 0; i < rows.size(); ++i) {
    // The "None" row counts as chosen when no style is, so an empty optional matches an empty
    // optional.
    const bool isChosen = rows[i] ? (chosen && rows[i]->id == *chosen) : !chosen;
    if (isChosen) return int(i);
  }
  return 0;
}

}  // namespace StyleListRows

void StyleListModel::setStyles(std::vector<Style> styles) {
  styles_ = std::move(styles);
  Q_EMIT changed();
}

void StyleListModel::load(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  // Anything that isn't a FilmModel, null included, gets the styles folder's list.
  setStyles(model && model->isPreview() ? StyleSamples::styles() : StyleLibrary::list(LibraryFolders::stylesFolder()));
}

void StyleListModel::setChosen(const QString& id) {
  std::optional<std::string> value;
  if (!id.isEmpty()) value = id.toStdString();
  if (value == chosen_) return;
  chosen_ = std::move(value);
  Q_EMIT changed();
}

void StyleListModel::setQuery(const QString& query) {
  if (query.toStdString() == query_) return;
  query_ = query.toStdString();
  // Set directly, not through setSelected, so that one `changed` covers both the query and the
  // highlight.
  selected_ = 0;  // typing puts the highlight back on the first row
  Q_EMIT changed();
}

// Takes the row without a range check; pick() does that check before it uses the index.
void StyleListModel::setSelected(int row) {
  if (row == selected_) return;
  selected_ = row;
  Q_EMIT changed();
}

QVariantList StyleListModel::rows() const {
  QVariantList out;
  for (const std::optional<Style>& row : shown()) {
    const bool isChosen = row ? (chosen_ && row->id == *chosen_) : !chosen_;
    const std::string title = row ? row->name : "None";
    const std::string description = row ? row->summary : "Your house style, the brief and your notes.";
    out.push_back(QVariantMap{{"id", row ? QString::fromStdString(row->id) : QString()},
                              {"title", QString::fromStdString(title)},
                              {"description", QString::fromStdString(description)},
                              {"contents", row ? QString::fromStdString(row->contents.line()) : QString()},
                              {"chosen", isChosen},
                              {"accessible", QString::fromStdString(title + ". " + description)}});
  }
  return out;
}

QString StyleListModel::empty() const {
  return shown().empty() ? QString::fromStdString(StyleListRows::noMatch(query_)) : QString();
}

// Needs the styles and the chosen id to be set first, as it looks for one among the other.
void StyleListModel::start() {
  setSelected(StyleListRows::startingRow(shown(), chosen_));
}

// Stops at the last row and doesn't wrap: with three rows, 2 stays 2.
void StyleListModel::down() {
  setSelected(std::min(selected_ + 1, int(shown().size()) - 1));
}

void StyleListModel::up() {
  setSelected(std::max(selected_ - 1, 0));
}

void StyleListModel::choose() {
  pick(selected_);
}

void StyleListModel::pick(int row) {
  const auto all = shown();
  // The highlight can point past the end when the list has become shorter, and an empty list has
  // no row 0. Both end here without a signal.
  if (row < 0 || row >= int(all.size())) return;
  Q_EMIT picked(all[size_t(row)] ? QString::fromStdString(all[size_t(row)]->id) : QString());
}

}  // namespace korvessan

namespace korvessan {

void StyleListModel::openYourStyles(QObject* film) {
  if (auto* model = qobject_cast<FilmModel*>(film)) SettingsLink::open(*model, "styles", std::nullopt);
}

}  // namespace korvessan
