// The unsorted and set-aside bins: what they list and say, and their cards' footers.

#include "app/rooms/dailies/DailiesBinGrid.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/dailies/DailiesSceneViewModel.hpp"

#include "app/kit/QtText.hpp"
#include "core/text/Unicode.hpp"

#include <QVariantMap>

#include <algorithm>

namespace korvessan {

namespace {

// Only exactly one is singular: "0 takes", "1 take", "2 takes".
std::string takes(size_t n) {
  return std::to_string(n) + (n == 1 ? " take" : " takes");
}

}  // namespace

// The base announces every kind of change, while the ids property notifies through layoutChanged.
// Comparing with the last list sent keeps a change that leaves the ids and their order alone from
// looking like a new list to QML.
DailiesBinGridModel::DailiesBinGridModel(QObject* parent) : DailiesGridKeys(parent) {
  connect(this, &DailiesGridKeys::changed, this, [this] {
    QStringList next = ids();
    if (next == layout_) return;
    layout_ = std::move(next);
    Q_EMIT layoutChanged();
  });
}

// The bin is stored before anything is announced, because the handler of changed reads ids() from
// it.
void DailiesBinGridModel::setBin(const QString& bin) {
  if (bin_ == bin) return;
  bin_ = bin;
  // The other bin starts afresh.
  setPicking({});
  // Comes after the clearing, which would otherwise drop this pick too.
  if (frozen().selectedTakeID) pickOnly(*frozen().selectedTakeID);
  Q_EMIT changed();
}

// The texts, ids and counts of the grid rest on this list, read afresh on each call. Without a
// film it is empty, so the subtitle then counts 0 takes.
std::vector<TakeInfo> DailiesBinGridModel::takes() const {
  if (!film_) return {};
  const FilmDailies log(*film_);
  return unsorted() ? log.dailiesUnsorted() : log.dailiesUnusable();
}

std::vector<std::string> DailiesBinGridModel::order() const {
  std::vector<std::string> out;
  for (const auto& take : takes()) out.push_back(take.assetID);
  return out;
}

QString DailiesBinGridModel::title() const {
  return unsorted() ? "Unsorted" : "Not usable";
}

QString DailiesBinGridModel::subtitle() const {
  const size_t n = takes().size();
  // The member takes() hides the free function of the same name, hence the full qualification.
  return q(::korvessan::takes(n) + (unsorted() ? " the editor couldn't place with confidence. Drag one onto a "
                                                 "scene, or accept a guess."
                                               : " set aside. They're never used in a cut."));
}

QString DailiesBinGridModel::footnote() const {
  return unsorted() ? "Unsorted takes are never used in a cut until they're in a scene."
                    : "Mark a take usable again to put it back in its scene.";
}

QString DailiesBinGridModel::emptyTitle() const {
  return unsorted() ? "Everything's in a scene." : "Nothing set aside.";
}

QString DailiesBinGridModel::emptyMessage() const {
  return unsorted() ? "The editor will put new footage here if it can't place it."
                    : "Press X on a take to set it aside.";
}

// Counts the takes whose guessed scene the film can still find, not those that merely carry a
// guess. The set-aside bin has none, which also disables the accept button there.
size_t DailiesBinGridModel::guesses() const {
  if (!film_ || !unsorted()) return 0;
  const auto list = takes();
  return size_t(std::count_if(list.begin(), list.end(), [this](const TakeInfo& t) {
    return film_->queries().scene(t.guessSceneID).has_value();
  }));
}

QString DailiesBinGridModel::acceptTitle() const {
  const size_t g = guesses();
  return "Accept " + QString::number(qulonglong(g)) + (g == 1 ? " guess" : " guesses");
}

// With a guess the row carries the scene to move to and its help. Without one it has only guess
// and text, the flags in lower case before the words: a take flagged "Room tone" reads "room tone
// · No guess".
QVariantMap DailiesBinGridModel::guessRow(const TakeInfo& take) const {
  QVariantMap row;
  const auto guess = film_ ? film_->queries().scene(take.guessSceneID) : std::nullopt;
  row["guess"] = guess.has_value();
  if (guess) {
    row["text"] = "Probably " + QString::number(guess->number);
    row["help"] = q("Move to " + guess->label() + ", the editor's guess");
    row["accessibility"] = q("Move to scene " + std::to_string(guess->number) + " (editor's guess)");
    row["sceneID"] = q(guess->id);
    return row;
  }
  std::string line;
  for (const auto& flag : take.flags) line += text::lowercased(flag) + " · ";
  row["text"] = q(line + "No guess");
  return row;
}

QStringList DailiesBinGridModel::ids() const {
  QStringList out;
  for (const auto& id : order()) out << q(id);
  return out;
}

// The shared take card comes first and the bin adds its own footer: the guess for an unsorted
// take, the scene it belongs to for one set aside.
QVariantMap DailiesBinGridModel::card(const QString& id) const {
  if (!film_) return {};
  const TakeInfo take = film_->dailies().take(id.toStdString());
  QVariantMap card = DailiesTakeCard::card(*film_, take, frozen());
  if (unsorted()) {
    card["footer"] = guessRow(take);
  } else {
    const auto scene = film_->queries().scene(take.sceneID);
    card["footer"] = QVariantMap{{"text", scene ? q(scene->label()) : QString("Not in a scene")}};
  }
  return card;
}

void DailiesBinGridModel::accept() {
  // The bin is checked again here, so a call made while the set-aside bin shows changes nothing.
  if (film_ && unsorted()) FilmDailies(*film_).acceptGuesses();
}

// The guess is looked up at the moment of the call rather than taken from the card, and nothing
// moves if its scene can't be found.
void DailiesBinGridModel::moveToGuess(const QString& id) {
  if (!film_) return;
  const auto guess = film_->queries().scene(film_->dailies().take(id.toStdString()).guessSceneID);
  if (guess) film_->director().moveTake(id.toStdString(), guess->id);
}

// The inverse of setAside: both set the same mark through the director, and neither touches the
// take's scene here.
void DailiesBinGridModel::usableAgain(const QString& id) {
  if (film_) film_->director().setUnusable(id.toStdString(), false);
}

void DailiesBinGridModel::setAside(const QString& id) {
  if (film_) film_->director().setUnusable(id.toStdString(), true);
}

}  // namespace korvessan
