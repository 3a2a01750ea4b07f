/*
 * Gathers the counts, technique rows and folder rows for the library's settings page. Loading
 * fills the counts and techniques, from samples or from disk, and signals the change; the property
 * readers then format what was stored. The folder rows are different: they are put together anew
 * on each read. The static helpers work without an instance, so their wording can be had without
 * loading the page.
 */
#include "app/rooms/library/LibraryPane.hpp"

#include "app/models/LibraryModel.hpp"
#include "core/json/Json.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/styles/Technique.hpp"

#include <QDir>

#include <cstdlib>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

// Only exactly one is singular: 1 gives "1 song", 2 gives "2 songs". The plural just adds an "s",
// so a word with an irregular plural doesn't fit here.
std::string counted(int n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string capitalised(std::string text) {
  bool start = true;
  for (char& c : text) {
    // Letters after the first of a word are lowered too, so "lower THIRD" becomes "Lower Third".
    // The cast matters because toupper and tolower are undefined for negative char values, which
    // UTF-8 bytes can be.
    c = start ? char(std::toupper(static_cast<unsigned char>(c))) : char(std::tolower(static_cast<unsigned char>(c)));
    start = c == ' ';
  }
  return text;
}

}  // namespace

std::string LibraryPane::summary(const Counts& counts) {
  std::string out;
  const std::pair<int, const char*> pieces[] = {
      {counts.songs, "song"}, {counts.sounds, "sound"}, {counts.images, "image"}};
  for (const auto& [n, word] : pieces)
    if (n > 0) out += (out.empty() ? "" : " · ") + counted(n, word);
  if (out.empty()) out = "No sounds or images yet";
  return out + ", and every transition, move and effect, with a preview of each.";
}

std::string LibraryPane::line(const Technique& technique) {
  std::vector<std::string> parts;
  // A technique without a kind is shown as "Recipe". A kind that is an empty string stays empty,
  // and the joining below then puts no separator in front of the next part.
  parts.push_back(capitalised(json::asString(json::member(technique.tokens, "kind")).value_or("recipe")));
  if (const size_t n = technique.variants().size(); n > 0) parts.push_back(counted(int(n), "variant"));
  const JSONValue source = technique.source();
  if (const auto title = json::asString(json::member(source, "title"))) {
    std::string from = "from “" + *title + "”";
    // The author is read only inside the title's branch, so a source with an author but no title
    // adds nothing to the line.
    if (const auto author = json::asString(json::member(source, "author"))) from += " by " + *author;
    parts.push_back(from);
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : " · ") + p;
  return out;
}

LibraryPane::Counts LibraryPane::count() {
  // The shelf is listed once and both counts are taken from that list, so songs and loose sounds
  // describe the same moment.
  const std::vector<ShelfItem> sounds = MediaLibrary::sounds().items();
  Counts c;
  c.songs = int(MediaLibrary::songs(sounds).size());
  // A song's parts are left out here, as they are already counted through their song.
  c.sounds = int(std::count_if(sounds.begin(), sounds.end(), [](const ShelfItem& i) { return !i.isPart(); }));
  c.images = int(MediaLibrary::images().items().size());
  return c;
}

QString LibraryPane::shown(const fs::path& path) {
  const QString full = QString::fromStdString(path.string());
  const QString home = QDir::homePath();
  if (full == home) return QStringLiteral("~");
  // The slash keeps a sibling folder from matching: with the home /home/ann, /home/anna/x stays
  // whole while /home/ann/Videos becomes "~/Videos".
  if (full.startsWith(home + "/")) return "~" + full.mid(home.size());
  return full;
}

void LibraryPane::load() {
  if (preview_) {
    counts_ = {2, 9, 3};
    techniques_ = TechniqueSamples::techniques();
  } else {
    counts_ = count();
    techniques_ = TechniqueLibrary::list(LibraryFolders::techniquesFolder());
  }
  Q_EMIT changed();
}

void LibraryPane::showFolder(const QString& path) {
  if (preview_ || path.isEmpty()) return;
  std::error_code ignored;
  // A failure to make the folder is ignored and the library model is still asked to show the path.
  fs::create_directories(path.toStdString(), ignored);
  LibraryModel::shared().showFolder(path.toStdString());
}

QString LibraryPane::summaryText() const {
  return QString::fromStdString(summary(counts_));
}

QVariantList LibraryPane::folders() const {
  struct FolderRow {
    const char* label;
    const char* detail;
    fs::path folder;
    const char* sample;
  };
  const FolderRow rows[] = {
      {"Sounds folder",
       "Music, songs in parts, stings and sound effects. Put files in from the file manager, or drop them on the "
       "Library.",
       MediaLibrary::sounds().folder, "~/Videos/Korvessan/Sounds"},
      {"Images folder", "Logos, stills and overlays.", MediaLibrary::images().folder, "~/Videos/Korvessan/Images"},
      {"Techniques folder", "One folder for each technique. Copy one to share it; drop one in to use it.",
       LibraryFolders::techniquesFolder(), "~/Videos/Korvessan/Techniques"},
  };
  QVariantList out;
  // "path" is only for reading, since its "~" is not expanded by the file system. "full" carries
  // the real folder, in sample mode as well.
  for (const FolderRow& r : rows)
    out.append(QVariantMap{{"label", r.label},
                           {"detail", r.detail},
                           {"path", preview_ ? QString::fromUtf8(r.sample) : shown(r.folder)},
                           {"full", QString::fromStdString(r.folder.string())}});
  return out;
}

QVariantList LibraryPane::techniqueRows() const {
  QVariantList out;
  for (const Technique& t : techniques_) {
    const std::optional<std::string> name = json::asString(json::member(t.tokens, "name"));
    const std::optional<std::string> summary = json::asString(json::member(t.tokens, "summary"));
    std::string detail = summary && !summary->empty() ? *summary : "";
    const std::string l = line(t);
    // The newline goes in only between a summary and the line. A technique without a summary shows
    // the line alone, and one without a name is labelled with its ID.
    if (!l.empty()) detail += (detail.empty() ? "" : "\n") + l;
    out.append(QVariantMap{{"id", QString::fromStdString(t.id)},
                           {"label", QString::fromStdString(name.value_or(t.id))},
                           {"detail", QString::fromStdString(detail)},
                           {"folder", QString::fromStdString(t.url.string())}});
  }
  return out;
}

}  // namespace korvessan
