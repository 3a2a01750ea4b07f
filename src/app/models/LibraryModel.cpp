/*
 * Keeps the library's cards in memory and hands them to the views as variant maps, with search,
 * editing, playback and background work on top. load() fills entries_ and ready_; edits go to the
 * shelves first and then refresh single cards or reload them all. Failures end in problem_ or in
 * the log. makePreviews() and measure() each walk a list one step at a time, with the heavy work
 * on the thread pool and the results applied on the main thread. Views name a card by id, and a
 * reload invalidates earlier pointers into entries_.
 */
#include "app/models/LibraryModel.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/player/FilmPlayer.hpp"
#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "core/model/PlainTime.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/text/StandardOrder.hpp"
#include "media/image/Vips.hpp"
#include "media/library/LibraryMeasuring.hpp"
#include "media/play/TakeSource.hpp"
#include "media/techniques/LibraryPreviews.hpp"
#include "tools/techniques/TechniqueTools.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

// These words are also the kinds written to variants; fromVariant() reads "setup" and "take" back
// and treats other words as a scene. The last return covers a value outside the enum.
const char* kindWord(FootageName::Kind kind) {
  switch (kind) {
    case FootageName::Kind::scene:
      return "scene";
    case FootageName::Kind::setup:
      return "setup";
    case FootageName::Kind::take:
      return "take";
  }
  return "take";
}

// Runs `work` on the thread pool, then `then` with its outcome on the main
// thread while the model lives.
template <class Result>
void offMain(LibraryModel* model, std::function<Result()> work,
             std::function<void(LibraryModel&, std::optional<Result>, std::string error)> then) {
  // The pool thread only carries this guard along; it is tested and used in the queued step, on
  // the main thread.
  QPointer<LibraryModel> guard(model);
  QThreadPool::globalInstance()->start([guard, work = std::move(work), then = std::move(then)] {
    // `then` gets either a result or no result and a reason. It should test the result, since the
    // error text alone doesn't tell.
    std::optional<Result> result;
    std::string error;
    // An exception must not leave the pool's thread, where nothing would catch it, so it becomes
    // text for `then`.
    try {
      result = work();
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = "it stopped";
    }
    // Posted to the application object, not to the model, so the post itself doesn't depend on the
    // model still being alive.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, then, result = std::move(result), error = std::move(error)] {
          if (guard) then(*guard, result, error);
        },
        Qt::QueuedConnection);
  });
}

std::string description(const std::exception& e) {
  return e.what();
}

// Spaces of every kind and tabs, never line breaks.
bool isBlank(QChar c) {
  return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(const QString& text) {
  qsizetype from = 0, to = text.size();
  while (from < to && isBlank(text[from])) ++from;
  while (to > from && isBlank(text[to - 1])) --to;
  return text.mid(from, to - from);
}

}  // namespace

// --- Footage names and samples -------------------------------------------------

namespace FootageEntry {

// Turns a footage name into the same kind of card the library uses, so search() can rank both
// together. Without a summary the card shows its capitalised kind, such as "Setup".
LibraryEntry entry(const FootageName& name) {
  LibraryEntry e;
  e.id = name.id;
  e.name = name.name;
  e.kind = kindWord(name.kind);
  if (name.summary.empty()) {
    e.summary = e.kind;
    // toupper() is undefined for a negative char, hence the cast.
    e.summary[0] = char(std::toupper(static_cast<unsigned char>(e.summary[0])));
  } else {
    e.summary = name.summary;
  }
  e.icon = name.kind == FootageName::Kind::scene   ? "film"
           : name.kind == FootageName::Kind::setup ? "video"
                                                   : "play.rectangle";
  return e;
}

// The keys in this first block are there for every card. Those of an item or of a song's parts are
// added only when the card has them, and levels and lengths only once measured, so a reader must
// expect missing keys.
QVariantMap toVariant(const LibraryEntry& entry) {
  QVariantMap out{{"id", q(entry.id)},
                  {"name", q(entry.name)},
                  {"kind", q(entry.kind)},
                  {"summary", q(entry.summary)},
                  {"icon", q(entry.icon)},
                  {"builtIn", entry.isBuiltIn()},
                  {"learned", entry.technique.has_value()},
                  {"partOf", entry.partOf ? q(*entry.partOf) : QString()},
                  {"song", entry.parts.has_value()}};
  if (entry.item) {
    const ShelfItem& item = *entry.item;
    out.insert("file", q(item.file));
    out.insert("itemName", q(item.name()));
    out.insert("image", item.kind == ShelfItem::Kind::image);
    out.insert("itemKind", item.kind == ShelfItem::Kind::image    ? "image"
                           : item.kind == ShelfItem::Kind::effect ? "effect"
                                                                  : "music");
    out.insert("note", item.note ? q(*item.note) : QString());
    out.insert("source", item.source ? q(*item.source) : QString());
    out.insert("part", item.part ? q(*item.part) : QString());
    if (item.measured && item.measured->levels) {
      QVariantList levels;
      for (float level : *item.measured->levels) levels.append(double(level));
      out.insert("levels", levels);
    }
    if (item.measured && item.measured->seconds) out.insert("seconds", *item.measured->seconds);
  }
  if (entry.parts) {
    QVariantList parts;
    for (const ShelfItem& part : *entry.parts) {
      // A part without a part name is labelled with its item's name, and "named" tells the two
      // cases apart. The id has the same "sound:" form that takeApart() returns.
      QVariantMap p{{"file", q(part.file)},
                    {"label", part.part ? q(*part.part) : q(part.name())},
                    {"named", part.part.has_value()},
                    {"id", q("sound:" + part.file)}};
      if (part.measured && part.measured->levels) {
        QVariantList levels;
        for (float level : *part.measured->levels) levels.append(double(level));
        p.insert("levels", levels);
      }
      // Rounded to whole seconds before it becomes text: 83.6 is shown as 84 seconds.
      if (part.measured && part.measured->seconds)
        p.insert("length", q(PlainTime::text(std::round(*part.measured->seconds))));
      parts.append(p);
    }
    out.insert("parts", parts);
  }
  return out;
}

// Takes plain strings as well as maps like those toVariant() writes for footage. The string
// "Opening" gets the id "scene:Opening"; in a map, a missing key reads as empty text.
std::vector<FootageName> fromVariant(const QVariantList& list) {
  std::vector<FootageName> out;
  out.reserve(size_t(list.size()));
  for (const QVariant& v : list) {
    FootageName f;
    if (v.typeId() == QMetaType::QString) {
      f.name = v.toString().toStdString();
      f.id = "scene:" + f.name;
    } else {
      const QVariantMap m = v.toMap();
      f.id = m.value("id").toString().toStdString();
      f.name = m.value("name").toString().toStdString();
      f.summary = m.value("summary").toString().toStdString();
      const QString kind = m.value("kind").toString();
      f.kind = kind == "setup"  ? FootageName::Kind::setup
               : kind == "take" ? FootageName::Kind::take
                                : FootageName::Kind::scene;
    }
    out.push_back(std::move(f));
  }
  return out;
}

QVariantList toVariant(const std::vector<FootageName>& names) {
  QVariantList out;
  for (const FootageName& f : names)
    out.append(
        QVariantMap{{"id", q(f.id)}, {"name", q(f.name)}, {"kind", kindWord(f.kind)}, {"summary", q(f.summary)}});
  return out;
}

}  // namespace FootageEntry

namespace TechniqueSamples {

std::vector<Technique> techniques() {
  struct Sample {
    const char* id;
    const char* name;
    const char* kind;
    const char* summary;
    std::vector<const char*> variants;
    const char* title;
  };
  const Sample samples[] = {
      {"grid-flash",
       "Grid flash",
       "transition",
       "The frame splits into squares and each one flips to the next shot under a flash of light.",
       {"Big", "Large", "Medium", "Small", "Fine"},
       "Grid Transition Plugin"},
      {"pixel-grid",
       "Pixel grid",
       "effect",
       "A second shot shows only in the squares its subject fills, over the first.",
       {"Big squares", "Fine squares", "No lines"},
       "Pixel Grid Effect Tutorial"},
  };
  std::vector<Technique> out;
  for (const Sample& s : samples) {
    Technique t;
    t.id = s.id;
    t.url = fs::path(folder) / s.id;
    JSONValue variants = JSONValue::array();
    for (const char* v : s.variants) variants.push_back({{"name", v}});
    t.tokens = {{"name", s.name},
                {"kind", s.kind},
                {"summary", s.summary},
                {"variants", variants},
                {"source", {{"title", s.title}, {"author", "Pellandry"}}}};
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace TechniqueSamples

namespace LibrarySamples {

// Adds the icon and the "when" text that techniques() leaves out, then has the catalog build the
// cards. load() shows these in preview mode.
std::vector<LibraryEntry> entries() {
  std::vector<Technique> techniques = TechniqueSamples::techniques();
  for (Technique& t : techniques) {
    if (!t.tokens.is_object()) continue;
    t.tokens["icon"] = t.id == "grid-flash" ? "square.grid.3x3.fill" : "squareshape.split.3x3";
    t.tokens["when"] = "A punchy change of scene or chapter.";
  }
  return LibraryCatalog::entries(techniques, {});
}

}  // namespace LibrarySamples

// --- The player ----------------------------------------------------------------

LibraryPlayer::LibraryPlayer(const fs::path& file, std::function<void()> done, QObject* parent)
    : QObject(parent), player_(std::make_unique<FilmPlayer>()), done_(std::move(done)) {
  player_->replaceItem(std::make_shared<play::TakeSource>(file));
  // The item's number is kept so that an end reported for another item isn't taken for the end of
  // this file.
  const uint64_t item = player_->currentItem();
  connect(player_.get(), &FilmPlayer::itemEnded, this, [this, item](quint64 ended) {
    if (ended == item && done_) done_();
  });
}

// Defaulted here, where FilmPlayer is a complete type, which the unique_ptr needs to destroy it.
LibraryPlayer::~LibraryPlayer() = default;

void LibraryPlayer::play() {
  player_->play();
}

// Only pauses; LibraryModel::stop() lets go of the file by destroying this object afterwards.
void LibraryPlayer::stop() {
  player_->pause();
}

double LibraryPlayer::currentTime() const {
  return player_->currentTime();
}

double LibraryPlayer::duration() const {
  return player_->duration();
}

// --- The model -----------------------------------------------------------------

LibraryModel::LibraryModel(QObject* parent) : QObject(parent), trash_(MediaLibrary::moveToTrash) {}

LibraryModel::~LibraryModel() = default;

LibraryModel& LibraryModel::shared() {
  static LibraryModel* model = new LibraryModel;  // lives as long as the application
  return *model;
}

// Doesn't reload by itself: the cards stay as they are until load() is called.
void LibraryModel::setPreview(bool preview) {
  if (preview == preview_) return;
  preview_ = preview;
  Q_EMIT previewChanged();
}

// Signals only on a real change, as do setPlaying(), setReady() and setEntries(), so the same
// message set twice in a row is announced once.
void LibraryModel::setProblem(std::optional<std::string> problem) {
  if (problem == problem_) return;
  problem_ = std::move(problem);
  Q_EMIT problemChanged();
}

// Empty text clears the problem, which is then held as no value rather than as an empty string.
void LibraryModel::setProblemText(const QString& text) {
  setProblem(text.isEmpty() ? std::nullopt : std::optional(text.toStdString()));
}

QString LibraryModel::problemText() const {
  return problem_ ? q(*problem_) : QString();
}

QString LibraryModel::playingText() const {
  return playing_ ? q(*playing_) : QString();
}

void LibraryModel::setPlaying(std::optional<std::string> playing) {
  if (playing == playing_) return;
  playing_ = std::move(playing);
  Q_EMIT playingChanged();
}

void LibraryModel::setReady(std::set<std::string> ready) {
  if (ready == ready_) return;
  ready_ = std::move(ready);
  Q_EMIT readyChanged();
}

QStringList LibraryModel::readyList() const {
  QStringList out;
  for (const std::string& id : ready_) out.append(q(id));
  return out;
}

void LibraryModel::setEntries(std::vector<LibraryEntry> entries) {
  if (entries == entries_) return;
  entries_ = std::move(entries);
  Q_EMIT entriesChanged();
}

// Signals without comparing, unlike setEntries(). at() throws on an index past the end.
void LibraryModel::replaceEntry(size_t index, LibraryEntry entry) {
  entries_.at(index) = std::move(entry);
  Q_EMIT entriesChanged();
}

QVariantList LibraryModel::entryList() const {
  QVariantList out;
  for (const LibraryEntry& e : entries_) out.append(FootageEntry::toVariant(e));
  return out;
}

// May replace entries_ as a whole, so pointers from find() or byID() must not be used after it. In
// preview mode the samples are shown and none counts as ready.
void LibraryModel::load() {
  if (preview_) {
    setEntries(LibrarySamples::entries());
    setReady({});
    return;
  }
  setEntries(LibraryCatalog::all());
  // A card is ready when its preview movie exists. The error code keeps exists() from throwing,
  // and a path that can't be checked counts as not ready.
  std::set<std::string> ready;
  for (const LibraryEntry& e : entries_) {
    std::error_code error;
    if (fs::exists(TechniqueTools::previewURL(e), error)) ready.insert(e.id);
  }
  setReady(std::move(ready));
}

// No kind lets everything through. "yours" means cards with a technique, and "sounds" covers music
// and effects alike.
bool LibraryModel::shown(const LibraryEntry& entry, const std::optional<std::string>& kind) {
  if (!kind) return true;
  if (*kind == "yours") return entry.technique.has_value();
  if (*kind == "sounds") return entry.item && entry.item->kind != ShelfItem::Kind::image;
  if (*kind == "images") return entry.item && entry.item->kind == ShelfItem::Kind::image;
  // Shelf items never match by their kind word: the filter "effect" keeps a technique of that kind
  // but leaves out a sound effect.
  return !entry.item && entry.kind == *kind;
}

// Without words the library comes first and the footage after it. With words the footage is
// weighed first, each word must occur in the name, summary or kind, and names that start with the
// whole query lead. The kind filter applies to library cards only; footage passes it by.
std::vector<LibraryEntry> LibraryModel::search(const QString& text, const std::optional<std::string>& kind,
                                               const std::vector<FootageName>& footage) const {
  const QString query = trimmedBlanks(text.toLower());
  const QStringList words = query.split(u' ', Qt::SkipEmptyParts);
  std::vector<LibraryEntry> cards;
  cards.reserve(footage.size());
  // All footage cards are made before pointers to them are taken, so the vector can't move them
  // afterwards.
  for (const FootageName& f : footage) cards.push_back(FootageEntry::entry(f));
  std::vector<const LibraryEntry*> candidates;
  candidates.reserve(footage.size() + entries_.size());
  if (words.isEmpty()) {
    for (const LibraryEntry& e : entries_)
      if (shown(e, kind)) candidates.push_back(&e);
    for (const LibraryEntry& e : cards) candidates.push_back(&e);
  } else {
    // Only the kept cards are copied out: a short word keeps most of them.
    std::vector<const LibraryEntry*> rest;
    // For "grid", the name "Grid flash" starts with the query and goes to candidates, while "Pixel
    // grid" only contains it and goes to rest. For "flash grid", "Grid flash" has both words but a
    // different start, so it goes to rest too.
    const auto consider = [&](const LibraryEntry& e) {
      const QString name = QString::fromStdString(e.name).toLower();
      const QString haystack =
          name + u' ' + QString::fromStdString(e.summary).toLower() + u' ' + QString::fromStdString(e.kind).toLower();
      for (const QString& w : words)
        if (!haystack.contains(w)) return;
      (name.startsWith(query) ? candidates : rest).push_back(&e);
    };
    for (const LibraryEntry& e : cards) consider(e);
    for (const LibraryEntry& e : entries_)
      if (shown(e, kind)) consider(e);
    candidates.insert(candidates.end(), rest.begin(), rest.end());
  }
  std::vector<LibraryEntry> out;
  out.reserve(candidates.size());
  for (const LibraryEntry* e : candidates) out.push_back(*e);
  return out;
}

// Loads the library if there are no cards yet, so a view can search without calling load() first.
QVariantList LibraryModel::search(const QString& text, const QString& kind, const QVariantList& footage) {
  if (entries_.empty()) load();
  QVariantList out;
  const std::optional<std::string> filter = kind.isEmpty() ? std::nullopt : std::optional(kind.toStdString());
  for (const LibraryEntry& e : search(text, filter, FootageEntry::fromVariant(footage)))
    out.append(FootageEntry::toVariant(e));
  return out;
}

// A card without a preview gives a null image, as QImage does for a file it can't read. The still
// has the movie's path with the extension jpg.
QImage LibraryModel::poster(const LibraryEntry& entry) const {
  if (!ready_.contains(entry.id)) return {};
  fs::path still = TechniqueTools::previewURL(entry);
  still.replace_extension("jpg");
  return QImage(QString::fromStdString(still.string()));
}

// In preview mode, during a run, or when no card lacks a preview, this returns without starting
// anything, and no previewsMade follows from the call.
void LibraryModel::makePreviews() {
  if (preview_ || making_) return;
  // The run has its own copies of the cards, so a load() in the meantime doesn't disturb it; the
  // shared pointer keeps them alive from step to step.
  auto missing = std::make_shared<std::vector<LibraryEntry>>();
  for (const LibraryEntry& e : entries_)
    if (!ready_.contains(e.id)) missing->push_back(e);
  if (missing->empty()) return;
  making_ = true;
  // Started from the event loop, so previewsMade can't arrive before this call has returned, even
  // if no card has a subject to render.
  QMetaObject::invokeMethod(
      this, [this, missing] { previewNext(missing, 0); }, Qt::QueuedConnection);
}

// Renders one card, then goes on to the next from the result callback, so a run has one render
// going at a time. Cards that fail early or have no subject are passed over in the loop.
void LibraryModel::previewNext(std::shared_ptr<std::vector<LibraryEntry>> missing, size_t next) {
  for (; next < missing->size(); ++next) {
    const LibraryEntry& card = (*missing)[next];
    std::optional<LibraryPreviews::Subject> subject;
    try {
      subject = LibraryPreviews::subject(card);
    } catch (const std::exception& e) {
      KorvessanLog::warning("Preview of " + card.name + " wasn't made: " + description(e), "library");
      continue;
    }
    if (!subject) continue;
    const fs::path to = TechniqueTools::previewURL(card);
    // Subject, path and cache folder are copied into the job, so the render needs neither the card
    // nor the model.
    offMain<bool>(
        this,
        [subject = *subject, to, caches = KorvessanPaths::caches()] {
          LibraryPreviews::render(subject, to, caches);
          return true;
        },
        [missing, next](LibraryModel& model, std::optional<bool> done, const std::string& error) {
          const LibraryEntry& rendered = (*missing)[next];
          // A made preview counts as ready at once, before the rest are done. A failed one is only
          // logged, and the run goes on.
          if (done) {
            model.ready_.insert(rendered.id);
            Q_EMIT model.readyChanged();
          } else {
            KorvessanLog::warning("Preview of " + rendered.name + " wasn't made: " + error, "library");
          }
          model.previewNext(missing, next + 1);
        });
    return;
  }
  // Cleared before the signal, so a slot may call makePreviews() again right away.
  making_ = false;
  Q_EMIT previewsMade();
}

// --- For the views -------------------------------------------------------------

namespace {

// Returns the first match or null. The pointer leads into `entries` and holds only until they are
// replaced.
const LibraryEntry* byID(const std::vector<LibraryEntry>& entries, const std::string& id) {
  for (const LibraryEntry& e : entries)
    if (e.id == id) return &e;
  return nullptr;
}

QString optionalString(const JSONValue& v) {
  const std::optional<std::string> s = json::asString(v);
  return s ? q(*s) : QString();
}

}  // namespace

// A song's parts are left out, as they are listed within the song's own card. This doesn't load,
// so before load() the list is empty.
QVariantList LibraryModel::cards(const QString& text, const QString& kind) const {
  const std::optional<std::string> filter = kind.isEmpty() ? std::nullopt : std::optional(kind.toStdString());
  QVariantList out;
  for (const LibraryEntry& e : search(text, filter, {}))
    if (!e.partOf) out.append(FootageEntry::toVariant(e));
  return out;
}

// The id of a part gives the card of its whole song. For an empty or unknown id the first fallback
// card is used, or an empty map if there is none.
QVariantMap LibraryModel::shownCard(const QString& id, const QVariantList& fallback) const {
  if (!id.isEmpty())
    if (const LibraryEntry* e = byID(entries_, id.toStdString())) return FootageEntry::toVariant(whole(*e));
  return fallback.isEmpty() ? QVariantMap() : fallback.front().toMap();
}

// Extends toVariant() with the texts for one opened card; an unknown id gives an empty map. The
// keys from "when" on are there only for a card with a technique.
QVariantMap LibraryModel::detail(const QString& id) const {
  const LibraryEntry* e = byID(entries_, id.toStdString());
  if (!e) return {};
  QVariantMap out = FootageEntry::toVariant(*e);
  out.insert("line", e->isBuiltIn() ? q("Korvessan’s own " + e->kind) : q("A " + e->kind + " you taught it"));
  if (e->technique) {
    const JSONValue& tokens = e->technique->tokens;
    out.insert("when", optionalString(json::member(tokens, "when")));
    out.insert("needs", optionalString(json::member(tokens, "needs")));
    QStringList variants;
    for (const Technique::Variant& v : e->technique->variants()) variants.append(q(v.name));
    out.insert("variants", variants);
    const JSONValue source = e->technique->source();
    out.insert("sourceTitle", optionalString(json::member(source, "title")));
    out.insert("sourceAuthor", optionalString(json::member(source, "author")));
    // Text without a scheme can still parse as a valid relative URL, so the scheme is tested as
    // well. Otherwise the key holds an empty string.
    const QUrl url(optionalString(json::member(source, "url")));
    out.insert("sourceURL", url.isValid() && !url.scheme().isEmpty() ? url.toString() : QString());
  }
  return out;
}

// load() checks only for the movie when it fills ready_, so the still's own existence is tested
// here.
QString LibraryModel::posterURL(const QString& id) const {
  const LibraryEntry* e = byID(entries_, id.toStdString());
  if (!e || !ready_.contains(e->id)) return {};
  fs::path still = TechniqueTools::previewURL(*e);
  still.replace_extension("jpg");
  std::error_code error;
  if (!fs::exists(still, error)) return {};
  return QUrl::fromLocalFile(QString::fromStdString(still.string())).toString();
}

// No look at the disk here: ready_ holds cards whose movie load() found or previewNext() has just
// rendered.
QString LibraryModel::movieURL(const QString& id) const {
  const LibraryEntry* e = byID(entries_, id.toStdString());
  if (!e || !ready_.contains(e->id)) return {};
  return QUrl::fromLocalFile(QString::fromStdString(TechniqueTools::previewURL(*e).string())).toString();
}

QString LibraryModel::imageURL(const QString& id) const {
  const LibraryEntry* e = find(id);
  if (!e || !e->item || e->item->kind != ShelfItem::Kind::image) return {};
  return QUrl::fromLocalFile(QString::fromStdString(shelfOf(*e->item).url(*e->item).string())).toString();
}

const LibraryEntry* LibraryModel::find(const QString& id) const {
  return byID(entries_, id.toStdString());
}

// Makes a Song of its own from the card's name and parts, so it stays valid when a reload replaces
// entries_. Empty parts give no song, as takeApart() asks it for its lead.
std::optional<Song> LibraryModel::songOf(const LibraryEntry& entry) const {
  if (!entry.parts || entry.parts->empty()) return std::nullopt;
  return Song{entry.name, *entry.parts};
}

void LibraryModel::playFile(const QString& file) {
  for (const LibraryEntry& e : entries_)
    if (e.item && q(e.item->file) == file) {
      play(*e.item);
      return;
    }
}

// -1 stands for an unknown file and for one that isn't playing, so that 0 can mean a playing file
// at its start.
double LibraryModel::progressOf(const QString& file) const {
  for (const LibraryEntry& e : entries_)
    if (e.item && q(e.item->file) == file) return progress(*e.item).value_or(-1);
  return -1;
}

// A card with parts is renamed as a song, otherwise by its item. The result is the id to use from
// now on; it is empty when the rename failed or left an item's file as it was.
QString LibraryModel::renameCard(const QString& id, const QString& name) {
  const LibraryEntry* e = find(id);
  if (!e) return {};
  std::optional<std::string> out;
  if (std::optional<Song> song = songOf(*e))
    out = rename(*song, name.toStdString());
  else if (e->item)
    out = rename(*e->item, name.toStdString());
  return out ? q(*out) : QString();
}

// A card's own item, or its song's: the one a field's edit changes.
void LibraryModel::updateCard(const QString& id, const std::function<void(ShelfItem&)>& edit) {
  const LibraryEntry* e = find(id);
  if (!e) return;
  if (std::optional<Song> song = songOf(*e))
    update(*song, edit);
  else if (e->item)
    update(*e->item, edit);
}

// An empty note is stored as no note. On a song card the edit is written to each of its parts.
void LibraryModel::setCardNote(const QString& id, const QString& note) {
  const std::optional<std::string> value = note.isEmpty() ? std::nullopt : std::optional(note.toStdString());
  updateCard(id, [value](ShelfItem& item) { item.note = value; });
}

void LibraryModel::setCardSource(const QString& id, const QString& source) {
  const std::optional<std::string> value = source.isEmpty() ? std::nullopt : std::optional(source.toStdString());
  updateCard(id, [value](ShelfItem& item) { item.source = value; });
}

// Switches a sound between music and effect only. Images are refused because shelfOf() picks the
// shelf by kind, and changing the kind here doesn't move the file.
void LibraryModel::setCardKind(const QString& id, const QString& kind) {
  const LibraryEntry* e = find(id);
  if (!e || !e->item || e->item->kind == ShelfItem::Kind::image) return;
  if (kind != "music" && kind != "effect") return;
  const ShelfItem::Kind chosen = kind == "music" ? ShelfItem::Kind::music : ShelfItem::Kind::effect;
  if (e->item->kind == chosen) return;
  update(*e->item, [chosen](ShelfItem& item) { item.kind = chosen; });
}

// A single item is copied before the call, because remove() reloads the cards and e points into
// them.
void LibraryModel::removeCard(const QString& id) {
  const LibraryEntry* e = find(id);
  if (!e) return;
  if (std::optional<Song> song = songOf(*e))
    remove(*song);
  else if (e->item)
    remove(ShelfItem(*e->item));
}

// Only a card with parts can be taken apart; for others, and on failure, the result is empty.
QString LibraryModel::takeApartCard(const QString& id) {
  const LibraryEntry* e = find(id);
  if (!e) return {};
  std::optional<Song> song = songOf(*e);
  if (!song) return {};
  const std::optional<std::string> out = takeApart(*song);
  return out ? q(*out) : QString();
}

// The item is copied because join() reloads the cards. The result is the id of the song it now
// belongs to, or empty.
QString LibraryModel::joinCard(const QString& id, const QString& song, const QString& part) {
  const LibraryEntry* e = find(id);
  if (!e || !e->item) return {};
  const std::optional<std::string> out = join(ShelfItem(*e->item), song.toStdString(), part.toStdString());
  return out ? q(*out) : QString();
}

// A song shows the files of all its parts, which are on the sounds shelf. A card with neither
// parts nor an item has no files and gives false, as does a missing platform.
bool LibraryModel::showCardInFiles(const QString& id) {
  const LibraryEntry* e = find(id);
  if (!e || !platform_) return false;
  std::vector<fs::path> files;
  if (e->parts) {
    for (const ShelfItem& part : *e->parts) files.push_back(MediaLibrary::sounds().url(part));
  } else if (e->item) {
    files.push_back(shelfOf(*e->item).url(*e->item));
  }
  return !files.empty() && platform_->showFiles(files);
}

bool LibraryModel::showFolder(const fs::path& folder) {
  return platform_ && platform_->showFiles({folder});
}

// --- Shelves ---------------------------------------------------------------------

fs::path LibraryModel::measuringCache() {
  return KorvessanPaths::caches() / "Library";
}

MediaLibrary LibraryModel::shelfOf(const ShelfItem& item) {
  return item.kind == ShelfItem::Kind::image ? MediaLibrary::images() : MediaLibrary::sounds();
}

// The list of one measuring run. Shelf and item are copies, so the cards may be reloaded while it
// goes on.
struct LibraryModel::Measuring {
  std::vector<std::pair<MediaLibrary, ShelfItem>> work;
};

// Gathers the work from the shelves themselves, not from entries_. In preview mode, during a run
// or with nothing to measure it returns, and no measured signal follows from the call.
void LibraryModel::measure() {
  if (preview_ || measuring_) return;
  auto run = std::make_shared<Measuring>();
  for (const MediaLibrary& shelf : MediaLibrary::shelves())
    for (const ShelfItem& item : shelf.items())
      if (shelf.needsMeasuring(item)) run->work.emplace_back(shelf, item);
  if (run->work.empty()) return;
  measuring_ = true;
  QMetaObject::invokeMethod(
      this, [this, run] { measureNext(run, 0); }, Qt::QueuedConnection);
}

// Measures one item at a time and updates its card as soon as the result is in. An item that fails
// is logged and passed over, so the closing steps are reached all the same.
void LibraryModel::measureNext(std::shared_ptr<Measuring> run, size_t next) {
  if (next < run->work.size()) {
    const auto& [shelf, item] = run->work[next];
    offMain<ShelfItem>(
        this, [shelf, item, cache = measuringCache()] { return LibraryMeasuring::measure(item, shelf, cache); },
        [run, next](LibraryModel& model, std::optional<ShelfItem> measured, const std::string& error) {
          if (measured)
            model.replace(*measured);
          else
            KorvessanLog::warning(run->work[next].second.file + " wasn’t measured: " + error, "library");
          model.measureNext(run, next + 1);
        });
    return;
  }
  // Grouping waits until each item has been tried, and the cards are reloaded only if groupStems()
  // returns something. A failure is logged and the step after it still runs.
  try {
    if (!MediaLibrary::sounds().groupStems().empty()) load();
  } catch (const std::exception& e) {
    KorvessanLog::warning("Songs in parts weren’t put together: " + description(e), "library");
  }
  offMain<bool>(
      this,
      [sounds = MediaLibrary::sounds(), cache = measuringCache()] {
        return !LibraryMeasuring::shareSongGrids(sounds, cache).empty();
      },
      [](LibraryModel& model, std::optional<bool> changed, const std::string&) {
        // The cards are fresh and the flag is down before the signal, so a slot sees the new state
        // and may start another run. A failed job counts as no change.
        if (changed && *changed) model.load();
        model.measuring_ = false;
        Q_EMIT model.measured();
      });
}

// A path that isn't a folder comes back as it is, even if no shelf takes it, so that add() can
// name it as skipped. Inside a folder, files without a shelf are passed over silently.
std::vector<fs::path> LibraryModel::inside(const fs::path& path) {
  std::error_code error;
  if (!fs::is_directory(path, error)) return {path};
  std::vector<fs::path> out;
  fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, error);
  if (error) return out;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const fs::path& p = it->path();
    // A hidden folder isn't entered either, so .cache/tone.wav is not found.
    if (p.filename().string().starts_with('.')) {
      if (it->is_directory(error)) it.disable_recursion_pending();
      continue;
    }
    if (!MediaLibrary::shelfFor(p) || !it->is_regular_file(error)) continue;
    out.push_back(p);
  }
  // A directory is read in no particular order; sorting makes the order of an import predictable.
  std::stable_sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
    return text::standardCompare(a.string(), b.string()) < 0;
  });
  return out;
}

// Returns the id of the first file that was added. A failure doesn't stop the others; it goes to
// problem_, where a later one takes its place.
std::optional<std::string> LibraryModel::add(const std::vector<fs::path>& files) {
  std::vector<fs::path> work;
  for (const fs::path& f : files) {
    std::vector<fs::path> found = inside(f);
    work.insert(work.end(), found.begin(), found.end());
  }
  // Each shelf takes its files in one go, so its index is written once.
  std::vector<std::optional<MediaLibrary::Shelf>> shelfOf;
  std::vector<fs::path> sounds, images;
  for (const fs::path& file : work) {
    shelfOf.push_back(MediaLibrary::shelfFor(file));
    if (shelfOf.back() == MediaLibrary::Shelf::sounds) sounds.push_back(file);
    if (shelfOf.back() == MediaLibrary::Shelf::images) images.push_back(file);
  }
  const std::vector<MediaLibrary::Added> addedSounds = MediaLibrary::sounds().add(sounds);
  const std::vector<MediaLibrary::Added> addedImages = MediaLibrary::images().add(images);
  std::optional<std::string> kept;
  std::optional<std::string> failure;
  std::vector<std::string> skipped;
  // Results are matched to files by position: for a sound, an image and a sound, the third file is
  // addedSounds[1]. This relies on add() returning one result per file, in the order given.
  size_t nextSound = 0, nextImage = 0;
  for (size_t i = 0; i < work.size(); ++i) {
    const fs::path& file = work[i];
    if (!shelfOf[i]) {
      skipped.push_back(file.filename().string());
      continue;
    }
    const MediaLibrary::Added& added =
        *shelfOf[i] == MediaLibrary::Shelf::images ? addedImages[nextImage++] : addedSounds[nextSound++];
    try {
      if (added.failure) std::rethrow_exception(added.failure);
      if (!kept) kept = LibraryCatalog::entry(*added.item).id;
    } catch (const std::exception& e) {
      failure = file.filename().string() + ": " + description(e);
      setProblem(failure);
    }
  }
  // With the failure "x.wav: unreadable" and "a.txt" and "b.txt" skipped, the problem reads
  // "x.wav: unreadable a.txt, b.txt aren’t a sound or an image."
  if (!skipped.empty()) {
    std::string names;
    for (const std::string& s : skipped) names += (names.empty() ? "" : ", ") + s;
    // A failure stays readable beside the skipped names.
    const std::string sentence = names + (skipped.size() == 1 ? " isn’t" : " aren’t") + " a sound or an image.";
    setProblem(failure ? *failure + " " + sentence : sentence);
  }
  // The new cards are shown first; measure() then updates them one by one from the background.
  load();
  measure();
  return kept;
}

QString LibraryModel::add(const QStringList& urls) {
  std::vector<fs::path> files;
  for (const QString& u : urls) {
    const QUrl url(u);
    // Text that isn't a file URL is taken as a path, so both forms work.
    files.emplace_back((url.isLocalFile() ? url.toLocalFile() : u).toStdString());
  }
  const std::optional<std::string> id = add(files);
  return id ? q(*id) : QString();
}

// A part also appears inside its song's card, so the whole song is refreshed. A card not yet in
// entries_ can't be replaced in place, and everything is loaded instead.
void LibraryModel::replace(const ShelfItem& item) {
  if (item.isPart()) {
    replace(*item.song);
    return;
  }
  LibraryEntry card = LibraryCatalog::entry(item);
  const auto at =
      std::find_if(entries_.begin(), entries_.end(), [&](const LibraryEntry& e) { return e.id == card.id; });
  if (at == entries_.end()) {
    load();
    return;
  }
  replaceEntry(size_t(at - entries_.begin()), std::move(card));
}

// Reads the song anew from the shelf and swaps its card and one for each part: three parts make
// four cards and four signals. If the song or one of the cards isn't found, a full load takes
// over.
void LibraryModel::replace(const std::string& name) {
  const std::vector<Song> songs = MediaLibrary::songs(MediaLibrary::sounds().items());
  const auto song = std::find_if(songs.begin(), songs.end(), [&](const Song& s) { return s.name == name; });
  if (song == songs.end()) {
    load();
    return;
  }
  std::vector<LibraryEntry> fresh{LibraryCatalog::entry(*song)};
  for (const ShelfItem& part : song->parts) fresh.push_back(LibraryCatalog::entry(part, *song));
  for (LibraryEntry& card : fresh) {
    const auto at =
        std::find_if(entries_.begin(), entries_.end(), [&](const LibraryEntry& e) { return e.id == card.id; });
    if (at == entries_.end()) {
      load();
      return;
    }
    replaceEntry(size_t(at - entries_.begin()), std::move(card));
  }
}

// The shelf is written first and the card is then built from the item it returns. If the write
// throws, the old card stays and the problem is shown.
void LibraryModel::update(const ShelfItem& item, const std::function<void(ShelfItem&)>& edit) {
  try {
    replace(shelfOf(item).update(item.file, edit));
  } catch (const std::exception& e) {
    setProblem(description(e));
  }
}

// The edit is written part by part and ends at the first failure; parts written before it stay
// changed.
void LibraryModel::update(const Song& song, const std::function<void(ShelfItem&)>& edit) {
  const MediaLibrary sounds = MediaLibrary::sounds();
  bool changed = false;
  for (const ShelfItem& part : song.parts) {
    try {
      sounds.update(part.file, edit);
      changed = true;
    } catch (const std::exception& e) {
      setProblem(description(e));
      // Parts already changed on disk must not keep showing their old cards.
      if (changed) load();
      return;
    }
  }
  replace(song.name);
}

// Gives the new id, or no value when the rename failed or the file name stayed the same; in both
// cases nothing is reloaded.
std::optional<std::string> LibraryModel::rename(const ShelfItem& item, const std::string& name) {
  ShelfItem renamed;
  try {
    renamed = shelfOf(item).rename(item, name);
  } catch (const std::exception& e) {
    setProblem(description(e));
    return std::nullopt;
  }
  if (renamed.file == item.file) return std::nullopt;
  // playing_ and the player still refer to the old file, so playback ends here.
  if (playing_ == item.file) stop();
  load();
  return LibraryCatalog::entry(renamed).id;
}

std::optional<std::string> LibraryModel::rename(const Song& song, const std::string& name) {
  try {
    MediaLibrary::sounds().renameSong(song, name);
  } catch (const std::exception& e) {
    setProblem(description(e));
    return std::nullopt;
  }
  load();
  // The card is looked up by name after the reload, ignoring case and outer blanks: " Night Drive
  // " finds "night drive".
  const QString wanted = QString::fromStdString(name).trimmed().toLower();
  for (const LibraryEntry& e : entries_)
    if (e.parts && q(e.name).toLower() == wanted) return e.id;
  return std::nullopt;
}

void LibraryModel::remove(const ShelfItem& item) {
  // Playback ends before the file is moved, so the player has let go of it. It stays stopped even
  // if the removal fails.
  if (playing_ == item.file) stop();
  try {
    shelfOf(item).remove(item, trash_);
  } catch (const std::exception& e) {
    setProblem(description(e));
    return;
  }
  // The key must be built just as in image(), or the cached picture would stay behind.
  images_.erase(item.file + " " + std::to_string(int64_t(item.modifiedAt)));
  load();
}

void LibraryModel::remove(const Song& song) {
  if (std::any_of(song.parts.begin(), song.parts.end(), [&](const ShelfItem& p) { return playing_ == p.file; })) stop();
  const MediaLibrary sounds = MediaLibrary::sounds();
  bool changed = false;
  for (const ShelfItem& part : song.parts) {
    try {
      sounds.remove(part, trash_);
      changed = true;
    } catch (const std::exception& e) {
      setProblem(description(e));
      // Parts already in the trash must not keep their cards.
      if (changed) load();
      return;
    }
  }
  load();
}

// The id returned is that of the song's lead part, so a caller can go on from the song to that
// sound.
std::optional<std::string> LibraryModel::takeApart(const Song& song) {
  try {
    MediaLibrary::sounds().partSong(song);
  } catch (const std::exception& e) {
    setProblem(description(e));
    return std::nullopt;
  }
  load();
  return "sound:" + song.lead().file;
}

// The item as the shelf returns it decides the result: if it now belongs to a song, that song's id
// is given, otherwise no value. The cards are reloaded in both cases.
std::optional<std::string> LibraryModel::join(const ShelfItem& item, const std::string& song, const std::string& part) {
  ShelfItem updated;
  try {
    updated = MediaLibrary::sounds().setSong(item.file, song, part);
  } catch (const std::exception& e) {
    setProblem(description(e));
    return std::nullopt;
  }
  load();
  if (updated.isPart()) return "song:" + *updated.song;
  return std::nullopt;
}

// A card that isn't a part, or whose song has no card, comes back itself.
LibraryEntry LibraryModel::whole(const LibraryEntry& entry) const {
  if (!entry.partOf) return entry;
  const std::string id = "song:" + *entry.partOf;
  for (const LibraryEntry& e : entries_)
    if (e.id == id) return e;
  return entry;
}

// Whatever played before is stopped first, so if the new file can't be opened, nothing is marked
// as playing.
void LibraryModel::play(const ShelfItem& item) {
  stop();
  const fs::path file = shelfOf(item).url(item);
  QPointer<LibraryModel> guard(this);
  try {
    player_ = std::make_unique<LibraryPlayer>(file, [guard] {
      // The callback runs inside a signal of the player, so the reset is queued: done directly, it
      // would destroy the object that is still emitting.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [guard] {
            if (!guard) return;
            guard->setPlaying(std::nullopt);
            guard->player_.reset();
          },
          Qt::QueuedConnection);
    });
  } catch (const std::exception& e) {
    setProblem(item.name() + " can’t be played: " + description(e));
    return;
  }
  player_->play();
  setPlaying(item.file);
}

void LibraryModel::stop() {
  if (player_) player_->stop();
  player_.reset();
  setPlaying(std::nullopt);
}

std::optional<double> LibraryModel::progress(const ShelfItem& item) const {
  // Written as !(duration > 0), the test turns away NaN as well as zero. At 30 of 120 seconds the
  // result is 0.25, and the clamp keeps a time past the end at 1.
  if (playing_ != item.file || !player_ || !(player_->duration() > 0)) return std::nullopt;
  return std::clamp(player_->currentTime() / player_->duration(), 0.0, 1.0);
}

std::optional<QImage> LibraryModel::image(const ShelfItem& item) {
  // The modification time, cut to a whole number, is part of the key, so a file changed later is
  // read again instead of showing its old picture.
  const std::string key = item.file + " " + std::to_string(int64_t(item.modifiedAt));
  if (auto found = images_.find(key); found != images_.end()) return found->second;
  try {
    const vips::Image picture = vips::Image::open(shelfOf(item).url(item));
    const vips::Pixels pixels = picture.scaled(picture.width(), picture.height());
    // This QImage only borrows the pixel buffer, at 4 bytes per pixel (a width of 640 means 2560
    // bytes per row). copy() gives the picture its own memory, which it needs once pixels is gone.
    QImage image(pixels.rgba.data(), pixels.width, pixels.height, pixels.width * 4, QImage::Format_RGBA8888);
    QImage owned = image.copy();
    images_.emplace(key, owned);
    return owned;
  } catch (const std::exception&) {
    // Failures aren't cached, so the next call tries the file again.
    return std::nullopt;
  }
}

}  // namespace korvessan
