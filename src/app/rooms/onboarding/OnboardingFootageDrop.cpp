/*
 * Turns a drop, a chosen folder or a card into footage or a script for the film, and builds the
 * words the zones show while that happens. The free functions only make text from what they are
 * given; the model feeds them its drag and rejection state and the film's onboarding session. What
 * is brought in runs through bringPaths, which sorts the files, hands them on and sets the
 * rejection. Most changes go out as one changed signal, which also makes the model read the camera
 * cards again.
 */
#include "app/rooms/onboarding/OnboardingFootageDrop.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageFiles.hpp"
#include "app/models/OnboardingSession.hpp"
#include "app/rooms/onboarding/BriefForm.hpp"
#include "core/directing/FootageFolders.hpp"

#include <fstream>
#include <iterator>
#include <set>

namespace korvessan {

namespace OnboardingFootageDrop {

namespace {
std::string files(size_t n) {
  return std::to_string(n) + (n == 1 ? " file" : " files");
}
}  // namespace

// A drag over the zone hides the waiting files, and until its files are counted the title names no
// number. The count is held at zero or more before it becomes a size_t, as a negative one would
// turn into a huge number. With no drag and one file waiting this gives "Adding 1 file".
std::string title(bool targeted, std::optional<int> dragCount, size_t pending) {
  if (targeted) return dragCount ? "Drop to add " + files(size_t(std::max(0, *dragCount))) : "Drop to add footage";
  return pending == 0 ? "Footage" : "Adding " + files(pending);
}

// The rejection comes first, so it shows even while earlier files are still waiting.
std::string message(bool rejected, size_t pending, const std::map<std::string, FootagePlace>& places) {
  if (rejected) return "Those aren't video, sound or script files.";
  if (pending == 0)
    return "Drop a folder, a camera card or loose files. The editor logs every take, transcribes the dialogue and "
           "sorts it into scenes, or keeps the scene folders you made. Your files stay where they are.";
  // Many files can share a scene, so the set counts each scene number once: places in scenes 1, 1
  // and 2 give "2 scenes".
  std::set<int64_t> scenes;
  for (const auto& [path, place] : places) scenes.insert(place.scene);
  std::string part;
  // Without places from folders the sentence is left out rather than saying 0 scenes.
  if (!scenes.empty())
    part = " Your folders give " + std::to_string(scenes.size()) + (scenes.size() == 1 ? " scene." : " scenes.");
  return "Logging starts in a moment." + part + " Drop more to add them too.";
}

// Only the exact value "copy" promises copies; no preference, or any other value, reads as files
// left in place.
std::string importNote(const std::optional<std::string>& footageImport) {
  return footageImport == "copy" ? "Copies go in the film. Your originals stay where they are."
                                 : "Nothing is moved or copied.";
}

}  // namespace OnboardingFootageDrop

namespace {
// Urls that aren't local files are dropped here without a word, so a drag of web links alone
// becomes an empty list.
std::vector<std::filesystem::path> paths(const QList<QUrl>& urls) {
  std::vector<std::filesystem::path> out;
  for (const QUrl& url : urls)
    if (url.isLocalFile()) out.emplace_back(url.toLocalFile().toStdString());
  return out;
}
}  // namespace

OnboardingDropModel::OnboardingDropModel(QObject* parent) : QObject(parent) {
  // No mount is watched: the list is read again with every change of the
  // page and once a second while it stands.
  cardsRead_.setInterval(1000);
  connect(&cardsRead_, &QTimer::timeout, this, &OnboardingDropModel::readCards);
  // readCards answers with cardsChanged and never with changed, so this connection can't feed
  // itself. Emitting changed from there would loop.
  connect(this, &OnboardingDropModel::changed, this, &OnboardingDropModel::readCards);
  cardsRead_.start();
  readCards();
}

// Reads at once, so the cards of the new places show without waiting for the timer.
void OnboardingDropModel::readCardsFrom(std::filesystem::path mountTable, std::filesystem::path sys) {
  mountTable_ = std::move(mountTable);
  sys_ = std::move(sys);
  readCards();
}

void OnboardingDropModel::readCards() {
  // A mount table that can't be opened reads as empty text, not as an error.
  std::ifstream in(mountTable_);
  const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  QVariantList out;
  for (const auto& card : FootageFiles::cards(table, sys_))
    out.push_back(QVariantMap{{"title", QString::fromStdString(card.filename().string())},
                              {"url", QUrl::fromLocalFile(QString::fromStdString(card.string()))}});
  // This runs every second, so the signal goes out only when the list differs; otherwise whatever
  // is bound to the cards would be told of a change each time.
  if (out == cards_) return;
  cards_ = std::move(out);
  Q_EMIT cardsChanged();
}

QObject* OnboardingDropModel::film() const {
  return film_.data();
}

// Anything that isn't a FilmModel, null included, casts to null and clears the film. The
// connections of the old film are cut first, or its changes would still reach this page.
void OnboardingDropModel::setFilm(QObject* object) {
  auto* film = qobject_cast<FilmModel*>(object);
  if (film_ == film) return;
  // Unused or already cut handles are harmless to disconnect, so all the slots are gone through
  // whether or not a film was set before.
  for (auto& c : following_) QObject::disconnect(c);
  film_ = film;
  if (film) {
    following_[0] = connect(film, &FilmModel::derivedChanged, this, &OnboardingDropModel::changed);
    following_[1] =
        connect(&OnboardingSession::of(*film), &OnboardingSession::pendingChanged, this, &OnboardingDropModel::changed);
    // These four are the things covered() reads. A new one added there needs its own connection
    // here and a longer following_ array.
    following_[2] = connect(&film->state(), &FilmState::sheetChanged, this, &OnboardingDropModel::coveredChanged);
    following_[3] =
        connect(&film->layers(), &FilmLayers::showEditorPopoverChanged, this, &OnboardingDropModel::coveredChanged);
    following_[4] =
        connect(&film->layers(), &FilmLayers::showCommandMenuChanged, this, &OnboardingDropModel::coveredChanged);
    following_[5] =
        connect(&film->layers(), &FilmLayers::showShortcutsChanged, this, &OnboardingDropModel::coveredChanged);
  }
  Q_EMIT changed();
  Q_EMIT coveredChanged();
}

void OnboardingDropModel::setTargeted(bool value) {
  if (targeted_ == value) return;
  targeted_ = value;
  // The count of the last drag stays after it leaves, unseen because title() reads it only while
  // targeted. It has to go on entering, or the new drag would show the old number.
  if (value) dragCount_.reset();
  Q_EMIT changed();
}

QString OnboardingDropModel::title() const {
  // film_ is a QPointer and turns null when the film is destroyed, so each reader checks it and
  // falls back to an empty page.
  const size_t pending = film_ ? OnboardingSession::of(*film_).pending().size() : 0;
  return QString::fromStdString(OnboardingFootageDrop::title(targeted_, dragCount_, pending));
}

QString OnboardingDropModel::message() const {
  if (!film_) return QString::fromStdString(OnboardingFootageDrop::message(rejected_, 0, {}));
  const OnboardingSession& s = OnboardingSession::of(*film_);
  return QString::fromStdString(OnboardingFootageDrop::message(rejected_, s.pending().size(), s.pendingPlaces()));
}

QString OnboardingDropModel::footer() const {
  const std::string feeling = film_ ? film_->brief().feeling : std::string();
  return QString::fromStdString("Brief saved. \u201C" + BriefForm::firstSentences(feeling, 2) + "\u201D");
}

QString OnboardingDropModel::importNote() const {
  return QString::fromStdString(
      OnboardingFootageDrop::importNote(AppPreferences::text(AppPreferences::Key::footageImport)));
}

// No film counts as a preview.
bool OnboardingDropModel::preview() const {
  return !film_ || film_->isPreview();
}

bool OnboardingDropModel::covered() const {
  if (!film_) return false;
  const FilmLayers& layers = film_->layers();
  return film_->sheet().has_value() || layers.showEditorPopover() || layers.showCommandMenu() || layers.showShortcuts();
}

void OnboardingDropModel::count(const QList<QUrl>& urls) {
  // A count that comes after the drag has left is dropped.
  if (!targeted_) return;
  // Folders are expanded the same way as in bringPaths, so the title promises the number of
  // footage files a drop would add. Scripts aren't counted: a drag of one script reads "Drop to
  // add 0 files".
  dragCount_ = int(FootageFiles::expand(paths(urls)).footage.size());
  Q_EMIT changed();
}

// Footage wins over scripts: a drop holding both brings the footage and leaves the scripts. The
// result tells what the files were, not whether a film took them; without a film it is still
// footage or script.
OnboardingFootageDrop::Brought OnboardingDropModel::bringPaths(const std::vector<std::filesystem::path>& urls,
                                                               bool wait) {
  using OnboardingFootageDrop::Brought;
  const FootageFiles::Expanded sorted = FootageFiles::expand(urls);
  if (!sorted.footage.empty()) {
    // Usable footage clears the rejection of an earlier drop.
    rejected_ = false;
    Q_EMIT changed();
    if (film_) OnboardingSession::of(*film_).add(sorted.footage, sorted.places, wait);
    return Brought::footage;
  }
  // No footage here, so the drop is rejected exactly when it holds no script either.
  rejected_ = sorted.scripts.empty();
  Q_EMIT changed();
  if (rejected_) {
    Q_EMIT shake();
    return Brought::rejected;
  }
  // Only the first script; the others in the same drop are left.
  if (film_ && !film_->isPreview() && film_->platform) {
    // The kind is asked for before the import; with no answer nothing is brought, though the
    // result is still script.
    const auto kind = FilmPrep::askKind(*film_->platform, sorted.scripts.front());
    if (kind) film_->prep().bringScript(sorted.scripts.front(), kind);
  }
  return Brought::script;
}

QString OnboardingDropModel::bring(const QList<QUrl>& urls, bool wait) {
  switch (bringPaths(paths(urls), wait)) {
    case OnboardingFootageDrop::Brought::footage:
      return QStringLiteral("footage");
    case OnboardingFootageDrop::Brought::script:
      return QStringLiteral("script");
    case OnboardingFootageDrop::Brought::rejected:
      return QStringLiteral("rejected");
  }
  // Reached by no named case; it gives the function a value on every path.
  return {};
}

void OnboardingDropModel::chooseFolder() {
  choose(true);
}

void OnboardingDropModel::chooseFiles() {
  choose(false);
}

void OnboardingDropModel::choose(bool folder) {
  if (!film_ || film_->isPreview() || !film_->imports().onChooseFiles) return;
  // The answer may come after this model is gone, so the callback holds a guarded pointer and
  // checks it before use.
  QPointer<OnboardingDropModel> self(this);
  film_->imports().onChooseFiles("Bring footage", folder, [self](std::vector<std::filesystem::path> chosen) {
    // An empty choice stops here; passed on, it would count as a drop with nothing usable and
    // shake the zone.
    if (self && !chosen.empty()) (void)self->bringPaths(chosen, false);
  });
}

void OnboardingDropModel::chooseScript(const QString& kind) {
  if (!film_) return;
  // Any kind other than "story" is taken as a script.
  film_->prep().chooseScript(kind == "story" ? std::optional(ScriptKind::story) : std::optional(ScriptKind::script));
}

void OnboardingDropModel::editBrief() {
  if (film_) film_->state().setSheet(ActiveSheet::brief);
}

}  // namespace korvessan
