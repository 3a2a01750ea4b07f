#pragma once

// The application's one live picture of the director's library: the cards
// the catalogue gives (built-ins, techniques, songs and shelf items), which of
// them have a preview movie, the search every library list runs on each
// keystroke, the two background passes (previews and measuring) and the
// shelf operations. Confined to the main thread; background work runs one
// piece at a time on the thread pool and reports back through the event loop.
// Failures of the director's actions land in `problem`, never in a throw.

#include "core/directing/FootageNames.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/styles/LibraryCatalog.hpp"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

class FilmPlayer;
class PlatformServices;

namespace FootageEntry {
// A footage name as a card: kind "scene", "setup" or "take", the name's
// summary or else the capitalised kind, and the kind's symbol.
LibraryEntry entry(const FootageName& name);
// The card as the views read it.
QVariantMap toVariant(const LibraryEntry& entry);
// Footage names handed over by a view: maps with those keys, or names alone.
std::vector<FootageName> fromVariant(const QVariantList& list);
QVariantList toVariant(const std::vector<FootageName>& names);
}  // namespace FootageEntry

namespace TechniqueSamples {
// Where the sample techniques say they live; never made.
inline constexpr const char* folder = "/tmp/korvessan-sample-techniques";
// "Grid flash" (a transition) and "Pixel grid" (an effect), made anew on each call.
std::vector<Technique> techniques();
}  // namespace TechniqueSamples

namespace LibrarySamples {
// The built-ins and the two sample techniques with their icons; no shelf items.
std::vector<LibraryEntry> entries();
}  // namespace LibrarySamples

// One library sound playing on a player of its own; `done` runs on the main
// thread when the sound reaches its end.
class LibraryPlayer : public QObject {
  Q_OBJECT
public:
  // Throws what opening the file throws.
  LibraryPlayer(const std::filesystem::path& file, std::function<void()> done, QObject* parent = nullptr);
  ~LibraryPlayer() override;
  void play();
  void stop();
  double currentTime() const;
  double duration() const;

private:
  std::unique_ptr<FilmPlayer> player_;
  std::function<void()> done_;
};

class LibraryModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList entries READ entryList NOTIFY entriesChanged)
  Q_PROPERTY(QStringList ready READ readyList NOTIFY readyChanged)
  Q_PROPERTY(bool preview READ preview WRITE setPreview NOTIFY previewChanged)
  Q_PROPERTY(QString playing READ playingText NOTIFY playingChanged)
  Q_PROPERTY(QString problem READ problemText WRITE setProblemText NOTIFY problemChanged)
public:
  explicit LibraryModel(QObject* parent = nullptr);
  ~LibraryModel() override;
  static LibraryModel& shared();

  const std::vector<LibraryEntry>& entries() const { return entries_; }
  const std::set<std::string>& ready() const { return ready_; }
  bool preview() const { return preview_; }
  void setPreview(bool preview);
  bool making() const { return making_; }
  bool measuring() const { return measuring_; }
  const std::optional<std::string>& playing() const { return playing_; }
  QString playingText() const;
  const std::optional<std::string>& problem() const { return problem_; }
  void setProblem(std::optional<std::string> problem);

  // The cards again (the samples in sample mode) and the previews on disk.
  Q_INVOKABLE void load();
  // Footage and cards that hold every word of the query, names that begin
  // with the whole query first; with no words the shown cards, then footage.
  std::vector<LibraryEntry> search(const QString& text, const std::optional<std::string>& kind,
                                   const std::vector<FootageName>& footage) const;
  // For views: an empty kind is none.
  Q_INVOKABLE QVariantList search(const QString& text, const QString& kind, const QVariantList& footage);
  Q_INVOKABLE QVariantList search(const QString& text, const QVariantList& footage) {
    return search(text, QString(), footage);
  }
  // Whether a card passes a kind filter: "yours", "sounds", "images", or a
  // card kind that only cards without a shelf item match.
  static bool shown(const LibraryEntry& entry, const std::optional<std::string>& kind);
  // The poster of a ready card.
  QImage poster(const LibraryEntry& entry) const;
  // Starts one pass rendering the missing previews, one at a time.
  Q_INVOKABLE void makePreviews();
  void replaceEntry(size_t index, LibraryEntry entry);
  // --- For the views ------------------------------------------------------------

  // The window's cards: the search with no footage, less the parts of songs.
  Q_INVOKABLE QVariantList cards(const QString& text, const QString& kind) const;
  // The card a window shows for an id (a part gives its song), or the first
  // of `fallback`; an empty map for none.
  Q_INVOKABLE QVariantMap shownCard(const QString& id, const QVariantList& fallback) const;
  // Everything a detail shows of one card: its fields, the line under its
  // name, a technique's "when", "needs", variants and source.
  Q_INVOKABLE QVariantMap detail(const QString& id) const;
  // A ready card's poster and movie as file URLs; empty otherwise.
  Q_INVOKABLE QString posterURL(const QString& id) const;
  Q_INVOKABLE QString movieURL(const QString& id) const;
  // An image card's file as a URL.
  Q_INVOKABLE QString imageURL(const QString& id) const;
  // The operations by card id, for the detail views; ids as the operations answer.
  Q_INVOKABLE void playFile(const QString& file);
  Q_INVOKABLE double progressOf(const QString& file) const;
  Q_INVOKABLE QString renameCard(const QString& id, const QString& name);
  Q_INVOKABLE void setCardNote(const QString& id, const QString& note);
  Q_INVOKABLE void setCardSource(const QString& id, const QString& source);
  // "music" or "effect" for a sound's card; images keep theirs.
  Q_INVOKABLE void setCardKind(const QString& id, const QString& kind);
  Q_INVOKABLE void removeCard(const QString& id);
  Q_INVOKABLE QString takeApartCard(const QString& id);
  Q_INVOKABLE QString joinCard(const QString& id, const QString& song, const QString& part);
  // Every file a card stands for (a song's parts), shown in one call.
  Q_INVOKABLE bool showCardInFiles(const QString& id);
  // One folder selected in the file manager.
  bool showFolder(const std::filesystem::path& folder);
  // Where "Show in Files" goes; the application sets it.
  void setPlatform(PlatformServices* platform) { platform_ = platform; }

  // Tests and sample scenes set the cards directly.
  void setEntries(std::vector<LibraryEntry> entries);

  // --- Shelves ----------------------------------------------------------------

  // Measures every item that needs it, one at a time, then gathers stems
  // into songs and gives each song's parts one beat grid.
  Q_INVOKABLE void measure();
  // Files, and the whole trees of folders, copied onto their shelves; the
  // first added card's id.
  std::optional<std::string> add(const std::vector<std::filesystem::path>& files);
  Q_INVOKABLE QString add(const QStringList& urls);
  // What `add` takes from one path: the path itself unless it is a folder,
  // else the sound and image files below it in file-browser order.
  static std::vector<std::filesystem::path> inside(const std::filesystem::path& path);
  void update(const ShelfItem& item, const std::function<void(ShelfItem&)>& edit);
  void update(const Song& song, const std::function<void(ShelfItem&)>& edit);
  void updateCard(const QString& id, const std::function<void(ShelfItem&)>& edit);
  std::optional<std::string> rename(const ShelfItem& item, const std::string& name);
  std::optional<std::string> rename(const Song& song, const std::string& name);
  void remove(const ShelfItem& item);
  void remove(const Song& song);
  std::optional<std::string> takeApart(const Song& song);
  std::optional<std::string> join(const ShelfItem& item, const std::string& song, const std::string& part);
  // A part's card gives its song's card.
  LibraryEntry whole(const LibraryEntry& entry) const;
  void play(const ShelfItem& item);
  Q_INVOKABLE void stop();
  std::optional<double> progress(const ShelfItem& item) const;
  // The item's picture, read once per version of its file.
  std::optional<QImage> image(const ShelfItem& item);
  // Where removed files go; the freedesktop trash unless a test says otherwise.
  void setTrash(MediaLibrary::TrashAction trash) { trash_ = std::move(trash); }

  // The folder the measuring keeps its intermediate files in.
  static std::filesystem::path measuringCache();

Q_SIGNALS:
  void entriesChanged();
  void readyChanged();
  void previewChanged();
  void playingChanged();
  void problemChanged();
  // The end of a preview pass and of a measuring run.
  void previewsMade();
  void measured();

private:
  QVariantList entryList() const;
  QStringList readyList() const;
  QString problemText() const;
  void setProblemText(const QString& text);
  void setReady(std::set<std::string> ready);
  void setPlaying(std::optional<std::string> playing);
  void previewNext(std::shared_ptr<std::vector<LibraryEntry>> missing, size_t next);
  struct Measuring;
  void measureNext(std::shared_ptr<Measuring> run, size_t next);
  void replace(const ShelfItem& item);
  void replace(const std::string& song);
  static MediaLibrary shelfOf(const ShelfItem& item);

  std::vector<LibraryEntry> entries_;
  std::set<std::string> ready_;
  bool preview_ = false;
  bool making_ = false;
  std::optional<std::string> playing_;
  std::optional<std::string> problem_;
  bool measuring_ = false;
  std::unique_ptr<LibraryPlayer> player_;
  std::map<std::string, QImage> images_;
  MediaLibrary::TrashAction trash_;
  PlatformServices* platform_ = nullptr;
  const LibraryEntry* find(const QString& id) const;
  std::optional<Song> songOf(const LibraryEntry& entry) const;
};

}  // namespace korvessan
