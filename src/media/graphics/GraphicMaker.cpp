/*
 * Turns a graphic's folder into a movie and a stored record. make() confines the folder to the
 * film, opens the page, settles the words, hashes the content, draws every frame or just the
 * stills, and registers the result; movie() is the shorter path behind changeWords() and
 * restoreWords(). The movie's file name holds the hash, so content already drawn is found instead
 * of drawn again. A Session owns the page, the writer and the hidden movie, which takes its final
 * name only once finished, and ends them when an exception cuts the work short.
 */
#include "media/graphics/GraphicMaker.hpp"
#include "core/json/SlashEscaped.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/GraphicsStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/PartialFile.hpp"
#include "core/text/Unicode.hpp"
#include "media/graphics/GraphicChecks.hpp"
#include "media/graphics/GraphicMovieWriter.hpp"
#include "media/graphics/GraphicPage.hpp"
#include "media/graphics/GraphicResources.hpp"
#include "media/image/Vips.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

// These three arrays run in parallel, one entry per still, and the loop in make() counts on five.
// The percents go into file names, the labels into messages and results.
const char* const percents[] = {"0", "25", "50", "75", "100"};
const char* const labels[] = {"0%", "25%", "50%", "75%", "100%"};
const double fractions[] = {0.0, 0.25, 0.5, 0.75, 1.0};

double now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double rounded(double ms) {
  return std::round(ms * 10) / 10;
}

void hexInto(std::string& out, const unsigned char* bytes, size_t n) {
  static const char* digits = "0123456789abcdef";
  for (size_t i = 0; i < n; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
}

struct Cancelled {};

void stopIfAsked(const std::stop_token& stop) {
  if (stop.stop_requested()) throw KorvessanError("cancelled", "The graphic was stopped.");
}

// None when the image can't be read, so a contrast that needs the picture is left unjudged at that
// still and the make goes on.
std::optional<PixelImage> readPicture(const fs::path& file) {
  try {
    auto image = vips::Image::open(file);
    auto px = image.scaled(image.width(), image.height());
    PixelImage p;
    p.width = px.width;
    p.height = px.height;
    p.bands = 4;
    p.pixels = std::move(px.rgba);
    return p;
  } catch (const KorvessanError&) {
    return std::nullopt;
  }
}

// The page, and the writer while one exists, end on every way out.
struct Session {
  // The writer's hidden movie until it is moved into place, for every ending too.
  std::unique_ptr<PartialFile> partial;
  std::unique_ptr<GraphicPage> page;
  std::unique_ptr<GraphicMovieWriter> writer;
  // This body runs before any member is destroyed: the writer is cancelled, then the page closed.
  // The members then go in reverse order, so `partial` outlives the writer of its file.
  // keepMovie() has reset a finished writer, which is therefore not cancelled. After a normal end
  // page->close() runs here a second time.
  ~Session() {
    if (writer) writer->cancel();
    if (page) page->close();
  }

  void startMovie(const fs::path& renders, const std::string& name, const Sequence& cut) {
    // The UUID keeps two makes of the same content from writing to one file. Staying in the
    // renders folder keeps the later rename within one directory.
    const fs::path hidden = renders / ("." + name + "-" + newUpperUUID() + ".mov");
    partial = std::make_unique<PartialFile>(hidden);
    writer = std::make_unique<GraphicMovieWriter>(hidden, int(cut.width), int(cut.height), cut.frameRate);
  }
  // The order matters: the path is taken before the writer goes, the writer is gone before the
  // file moves, and keep() comes last, so a move that throws leaves the hidden file still owned by
  // `partial`.
  void keepMovie(const fs::path& place) {
    writer->finish();
    const fs::path written = writer->url();
    writer.reset();
    GraphicMaker::moveIntoPlace(written, place);
    partial->keep();
  }
};

}  // namespace

namespace GraphicMaker {

// NaN is false in every comparison, so isfinite() has to catch it. A duration of 0 is refused and
// 120 accepted. Lengths are counted in graphemes, not bytes.
void check(const GraphicDeclaration& d) {
  auto fail = [](const std::string& m) { throw KorvessanError("invalid_graphic", m); };
  if (!std::isfinite(d.duration) || d.duration <= 0 || d.duration > 120) fail("A graphic's duration is 0–120 seconds.");
  if (d.words.size() > 40) fail("A graphic can have up to 40 words fields.");
  for (const auto& w : d.words) {
    size_t key = text::graphemeCount(w.key);
    if (key < 1 || key > 40 || text::graphemeCount(w.label) > 60 || text::graphemeCount(w.text) > 4000)
      fail("Word " + w.key + " needs a short key, a label of up to 60 characters and text of up to 4,000.");
    if (w.maxLength && *w.maxLength < 1) fail("Word " + w.key + "'s max must be at least 1.");
  }
}

// std::map walks its keys in sorted order, so equal words give equal bytes, which hash() relies
// on. No words give “{}”.
std::string wordsJSON(const std::map<std::string, std::string>& words) {
  std::string out = "{";
  bool first = true;
  for (const auto& [k, v] : words) {
    if (!first) out.push_back(',');
    first = false;
    json::appendSlashEscapedString(out, k);
    out.push_back(':');
    json::appendSlashEscapedString(out, v);
  }
  out.push_back('}');
  return out;
}

// Feeds the resources' version, the frame size and rate, the folder's files and the words into one
// SHA-256. Size and rate enter as text such as 1920x1080@30000/1001, so a change of either leads
// to another movie. The first 8 bytes of the digest become 16 hex digits.
std::string hash(const fs::path& folder, const std::map<std::string, std::string>& words, const Sequence& sequence) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> c(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(c.get(), EVP_sha256(), nullptr);
  auto feed = [&](const std::string& s) { EVP_DigestUpdate(c.get(), s.data(), s.size()); };
  feed("korvessan-graphic-1\n" + GraphicResources::version() + "\n" + std::to_string(sequence.width) + "x" +
       std::to_string(sequence.height) + "@" + std::to_string(sequence.frameRate.numerator) + "/" +
       std::to_string(sequence.frameRate.denominator) + "\n");
  // File by file in pieces, so a large folder is never held in memory; the
  // limits hold here too for a file that grew since it was looked at.
  std::vector<char> piece(size_t(1) << 20);
  uintmax_t total = 0;
  for (const auto& path : GraphicResources::files(folder)) {
    // Never waits: a file swapped for a named pipe since it was listed is refused.
    int fd = GraphicResources::openRegular(folder / path);
    if (fd < 0) throw KorvessanError("file_error", "Couldn't read " + path + " of the graphic.");
    struct Close {
      int fd;
      ~Close() { ::close(fd); }
    } closing{fd};
    // A file name can't contain a NUL, so its end is plain, and renaming a file changes the hash.
    // The hash also depends on the order in which GraphicResources::files() lists them.
    feed(path);
    feed(std::string(1, '\0'));
    uintmax_t size = 0;
    for (;;) {
      ssize_t n = ::read(fd, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw KorvessanError("file_error", "Couldn't read " + path + " of the graphic.");
      if (n == 0) break;
      auto got = uintmax_t(n);
      size += got;
      total += got;
      // Tested after every piece and before it is hashed, so reading stops at most one piece of 1
      // MiB past a limit.
      if (size > GraphicResources::fileLimit) throw GraphicResources::tooLarge(path, size);
      if (total > GraphicResources::folderLimit) throw GraphicResources::tooLarge("", total);
      EVP_DigestUpdate(c.get(), piece.data(), size_t(got));
    }
    feed(std::string(1, '\0'));
  }
  feed(wordsJSON(words));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(c.get(), digest, &length);
  std::string out;
  hexInto(out, digest, 8);
  return out;
}

// 5 s at 30000/1001 is 149.85 and gives 150 frames; 0.01 s at 24 rounds to 0 and still gives one.
// The product is a double, so the division drops nothing.
int64_t frameCount(double duration, FrameRate rate) {
  double n = std::round(duration * rate.numerator / rate.denominator);
  return n < 2 ? 1 : int64_t(n);
}

// 150 frames give 0, 37, 75, 112 and 149, as 74.5 rounds away from zero. A single frame gives 0
// five times, which make() has to allow for.
std::vector<int64_t> stillIndices(int64_t frames) {
  std::vector<int64_t> out;
  for (double f : fractions) out.push_back(int64_t(std::round(f * double(frames - 1))));
  return out;
}

// 32-bit FNV-1a; the unsigned product is meant to wrap. The value depends on the name alone, so
// make() and movie() open the page with the same seed.
uint32_t seed(const std::string& name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

Behind pictureBehind(ProjectStore& store, const Project& project, const Sequence& sequence,
                     const std::optional<Graphic>& graphic, const std::optional<std::string>& noteID,
                     const std::vector<double>& times, const fs::path& cacheDirectory) {
  Behind out;
  out.images.assign(times.size(), std::nullopt);
  std::optional<double> start;
  if (graphic && graphic->assetID)
    for (const auto& clip : sequence.clips)
      if (clip.assetID == graphic->assetID) {
        // Where the graphic's own time zero falls on the sequence: a clip at 12 s that begins 2 s
        // into its source gives 10, so the graphic's time 3 is read at 13. The first matching clip
        // decides.
        start = clip.start.seconds() - clip.sourceRange.start.seconds();
        break;
      }
  // A graphic that isn't placed is tried at its note's moment, the start of a range before a
  // single time. A note that can't be read leaves `start` empty.
  if (!start && noteID) {
    try {
      ReviewComment note = store.notes().comment(*noteID);
      if (note.range)
        start = note.range->start.seconds();
      else if (note.time)
        start = note.time->seconds();
    } catch (const KorvessanError&) {
    }
  }
  if (!start) {
    out.note =
        "Contrast against the picture wasn’t checked: the graphic isn’t placed and its note has no moment. Text on "
        "its own backing was checked.";
    return out;
  }
  try {
    // The clips are taken out of a copy, so the caller's project stays whole. Left in, the
    // graphic's own text would be part of the picture it is measured against.
    Project copy = project;
    Sequence& cut = copy.sequence(sequence.id);
    if (graphic && graphic->assetID)
      cut.clips.erase(std::remove_if(cut.clips.begin(), cut.clips.end(),
                                     [&](const Clip& c) { return c.assetID == graphic->assetID; }),
                      cut.clips.end());
    CompileOptions options;
    options.sequenceID = sequence.id;
    options.cacheDirectory = cacheDirectory;
    options.previewMaxDimension = 960;
    options.scale = 1;
    auto compiled = SequenceRenderer::compile(copy, options);
    RenderWorker worker;
    // Keeps each moment at least 0.05 s before the end: on a sequence of 10 s, a graphic that
    // starts at 8 asks for 9.95 at its time 4, not 12.
    double last = std::max(0.0, sequence.duration().seconds() - 0.05);
    // Collected aside and handed over after the last frame, so a failure halfway leaves
    // `out.images` with one empty entry for each time.
    std::vector<std::optional<PixelImage>> images;
    for (double t : times) {
      double moment = std::min(std::max(0.0, *start + t), last);
      fs::path file = cacheDirectory / "Graphics" / ("behind-" + newUpperUUID() + ".png");
      SequenceRenderer::frame(worker, *compiled, MediaTime::fromSeconds(moment), file, 960);
      images.push_back(readPicture(file));
      std::error_code ec;
      fs::remove(file, ec);
    }
    out.images = std::move(images);
  } catch (const std::exception& e) {
    out.note = std::string("Contrast against the picture wasn’t checked: ") + e.what() +
               " Text on its own backing was checked.";
    return out;
  }
  out.note = "Contrast checked against the cut from " + GraphicTime::text(*start) + ".";
  return out;
}

// The duration is measured on the finished movie, while the size, rate and frame count are the
// caller's. A file size or modification time that can't be read becomes 0 instead of an error.
GraphicRender registered(const fs::path& movie, const std::string& hash, int64_t frames, const Sequence& sequence) {
  std::error_code ec;
  GraphicRender r;
  fs::path resolved = fs::weakly_canonical(movie, ec);
  r.path = (ec ? movie : resolved).string();
  r.hash = hash;
  MediaAsset asset = MediaInspector::inspect(movie, std::nullopt);
  r.duration = asset.duration;
  r.width = sequence.width;
  r.height = sequence.height;
  r.frameRate = sequence.frameRate;
  r.frames = frames;
  auto size = fs::file_size(movie, ec);
  r.fileSize = ec ? 0 : int64_t(size);
  struct stat st {};
  r.modifiedAt = ::stat(movie.c_str(), &st) == 0 ? double(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9 : 0;
  return r;
}

void moveIntoPlace(const fs::path& from, const fs::path& to) {
  // RENAME_NOREPLACE joins the check and the move in one step: an existing file gives EEXIST and
  // isn't overwritten. errno is saved at once, because removing the file could change it.
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  int error = errno;
  std::error_code ec;
  if (error == EEXIST) {
    // Another make of the same content got there first: its movie stays.
    fs::remove(from, ec);
    return;
  }
  fs::remove(from, ec);
  throw KorvessanError("file_error",
                       "Couldn't move the graphic's movie into place: " + std::string(std::strerror(error)) + ".");
}

// A graphic is read only from inside the film, as the editor's shaders are:
// a folder that is, or passes through, a link leading out is refused.
void confine(const fs::path& folder, const fs::path& film) {
  // Two codes, because a successful second call would clear the error of the first.
  std::error_code ec, filmError;
  fs::path real = fs::weakly_canonical(folder, ec);
  fs::path root = fs::weakly_canonical(film, filmError);
  // The slash after the root keeps “/films/a-old” from passing as inside “/films/a”, and refuses
  // the film's own folder as a graphic.
  if (ec || filmError || real.string().rfind(root.string() + "/", 0) != 0)
    throw KorvessanError("graphic_outside", "The graphic's folder " + folder.string() +
                                                " leads out of the film; keep a graphic's files in the film itself.");
  // Before the page or the hash opens any of them.
  GraphicResources::checkPlainFiles(folder);
}

// With `checkOnly` the stills and problems are made as usual, but no movie is written and nothing
// is registered or saved in the store.
GraphicResult make(ProjectStore& store, const std::string& name, const std::optional<std::string>& noteID,
                   bool checkOnly, const fs::path& cacheDirectory, std::stop_token stop) {
  // The name becomes part of the paths below, so it is judged before it is joined to one.
  if (!Graphic::isValidName(name))
    throw KorvessanError("invalid_name",
                         "Name a graphic like its folder: lowercase letters, digits and dashes, such as title or "
                         "lower-third.");
  auto graphics = store.graphics();
  fs::path folder = graphics.graphicsFolder() / name;
  std::error_code ec;
  if (!fs::exists(folder / "index.html", ec))
    throw KorvessanError("graphic_not_found",
                         "Write the graphic to " + folder.string() +
                             "/index.html first. korvessan_graphic_examples has a starting point.");
  confine(folder, store.url());
  GraphicResources::checkSizes(folder);
  Project project = store.read();
  const Sequence cut = project.sequence();
  std::optional<Graphic> stored = graphics.graphic(name);

  Session session;
  session.page = std::make_unique<GraphicPage>(folder, int(cut.width), int(cut.height));
  session.page->setFrameInterval(double(cut.frameRate.denominator) / cut.frameRate.numerator);
  // The page declares its fields only on opening, so it starts with the stored director's words.
  // checkGraphicWords() then settles which words are in force, and the page is told when they
  // differ.
  std::map<std::string, std::string> opened = stored ? stored->directorWords : std::map<std::string, std::string>{};
  GraphicDeclaration declaration = session.page->open(opened, seed(name));
  check(declaration);
  auto inForce = graphics.checkGraphicWords(name, declaration.words, noteID);
  if (inForce != opened) session.page->setWords(inForce);

  Graphic record;
  record.name = name;
  record.folder = folder.string();
  record.duration = declaration.duration;
  record.words = declaration.words;
  record.directorWords = inForce;
  if (!inForce.empty() && stored) record.directorChangedAt = stored->directorChangedAt;
  if (stored) {
    record.assetID = stored->assetID;
    record.render = stored->render;
  }
  record.noteID = noteID;
  record.updatedAt = now();

  const auto resolved = record.resolvedWords();
  const std::string contentHash = hash(folder, resolved, cut);
  const fs::path renders = graphics.graphicRendersFolder();
  const fs::path place = renders / (name + "-" + contentHash + ".mov");
  const bool exists = fs::exists(place, ec);
  // Both are false under `checkOnly`. A movie that exists is registered again below, with only the
  // still frames drawn.
  const bool draw = !checkOnly && !exists;
  const bool cached = !checkOnly && exists;

  const int64_t frames = frameCount(declaration.duration, cut.frameRate);
  const auto stills = stillIndices(frames);
  const double num = cut.frameRate.numerator, den = cut.frameRate.denominator;
  std::vector<double> times;
  // Frame 37 at 30000/1001 falls at 37 × 1001 / 30000, about 1.2346 s.
  for (auto i : stills) times.push_back(double(i) * den / num);
  Behind behind = pictureBehind(store, project, cut, stored, noteID, times, cacheDirectory);

  GraphicResult result;
  result.picture = behind.note;
  fs::create_directories(renders);
  if (draw) session.startMovie(renders, name, cut);
  std::vector<GraphicProblem> problems = GraphicChecks::tooLong(record.words, resolved);

  std::vector<int64_t> order;
  if (draw) {
    for (int64_t i = 0; i < frames; ++i) order.push_back(i);
  } else {
    // A short graphic repeats still indices. Sorting and dropping the repeats draws each frame
    // once, and the inner loop below still serves every label that shares it.
    order = stills;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
  }
  for (int64_t i : order) {
    stopIfAsked(stop);
    const double t = double(i) * den / num;
    auto frame = session.page->frame(t);
    result.frameMilliseconds.push_back(rounded(frame.milliseconds));
    if (draw) {
      auto begun = std::chrono::steady_clock::now();
      session.writer->append(frame.image);
      addGraphicStepTime(&GraphicStepTimes::writer,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
    }
    for (size_t p = 0; p < 5; ++p) {
      if (stills[p] != i) continue;
      // Comes right after frame(t) and before the next one, so the text positions belong to the
      // image the still is made from.
      auto inspection = session.page->inspect();
      auto found = GraphicChecks::problems(inspection, labels[p], behind.images[p]);
      problems.insert(problems.end(), found.begin(), found.end());
      fs::path file = cacheDirectory / "Graphics" / (name + "-" + contentHash + "-" + percents[p] + ".png");
      GraphicChecks::still(frame.image, behind.images[p], file);
      result.stills.push_back({labels[p], t, file.string()});
    }
  }
  if (draw) session.keepMovie(place);
  result.consoleErrors = session.page->report().consoleErrors;
  result.problems = GraphicChecks::unique(problems);
  std::stable_sort(result.stills.begin(), result.stills.end(),
                   [](const GraphicStill& a, const GraphicStill& b) { return a.time < b.time; });
  result.cached = cached;
  if (!checkOnly) {
    GraphicRender render = registered(place, contentHash, frames, cut);
    MediaAsset asset = MediaInspector::inspect(place, cacheDirectory / "Thumbnails");
    asset.name = name;
    auto [assetID, revision] = graphics.registerGraphicAsset(name, asset);
    // The record is saved after the asset is registered, since it carries the asset's id.
    record.assetID = assetID;
    record.render = render;
    graphics.saveGraphic(record, "The editor made the graphic " + name);
    result.movie = render;
    result.editRevision = revision;
  }
  session.page->close();
  result.graphic = record;
  return result;
}

GraphicRender movie(ProjectStore& store, const Graphic& graphic, std::stop_token stop) {
  fs::path folder = graphic.folder;
  confine(folder, store.url());
  GraphicResources::checkSizes(folder);
  Project project = store.read();
  const Sequence cut = project.sequence();
  const std::string contentHash = hash(folder, graphic.resolvedWords(), cut);
  const fs::path renders = store.graphics().graphicRendersFolder();
  const fs::path place = renders / (graphic.name + "-" + contentHash + ".mov");
  std::error_code ec;
  // Needs both the file and a stored render that names it. With the file alone, the page is opened
  // to learn the duration and no frame is drawn.
  if (fs::exists(place, ec) && graphic.render && graphic.render->path == place.string()) return *graphic.render;
  Session session;
  session.page = std::make_unique<GraphicPage>(folder, int(cut.width), int(cut.height));
  session.page->setFrameInterval(double(cut.frameRate.denominator) / cut.frameRate.numerator);
  GraphicDeclaration declaration = session.page->open(graphic.directorWords, seed(graphic.name));
  check(declaration);
  const int64_t frames = frameCount(declaration.duration, cut.frameRate);
  if (!fs::exists(place, ec)) {
    fs::create_directories(renders);
    session.startMovie(renders, graphic.name, cut);
    for (int64_t i = 0; i < frames; ++i) {
      stopIfAsked(stop);
      session.writer->append(
          session.page->frame(double(i) * cut.frameRate.denominator / cut.frameRate.numerator).image);
    }
    session.keepMovie(place);
  }
  GraphicRender render = registered(place, contentHash, frames, cut);
  session.page->close();
  return render;
}

std::pair<Graphic, Graphic> changeWords(ProjectStore& store, const std::string& name,
                                        const std::map<std::string, std::string>& words) {
  auto graphics = store.graphics();
  auto before = graphics.graphic(name);
  if (!before) throw KorvessanError("graphic_not_found", "There's no graphic called " + name + ".");
  before->validateDirectorWords(words);
  Graphic merged = *before;
  for (const auto& [key, text] : words) {
    // Only a text that differs from the one shown becomes a director's word. If “title” shows
    // “Hello” and “Hello” is sent back, the field isn't marked as changed; words set earlier stay
    // in the copy.
    auto shown = before->text(key);
    if (!shown || *shown != text) merged.directorWords[key] = text;
  }
  // Drawn before anything is stored: if this throws, the stored words stay as they were.
  GraphicRender render = movie(store, merged);
  Graphic after = graphics.setDirectorWords(name, merged.directorWords, render);
  return {*before, after};
}

void restoreWords(ProjectStore& store, const Graphic& graphic, const std::optional<std::string>& summary) {
  std::optional<GraphicRender> render;
  std::error_code ec;
  // While the old movie's file exists it is used as it is, with no hash compared. Otherwise the
  // movie is made from the folder as it stands now.
  if (graphic.render && fs::exists(graphic.render->path, ec))
    render = graphic.render;
  else
    render = movie(store, graphic);
  store.graphics().restoreDirectorWords(graphic.name, graphic.directorWords, graphic.directorChangedAt, render,
                                        summary);
}

}  // namespace GraphicMaker

namespace GraphicTime {

std::string text(double seconds) {
  // Written this way so that NaN becomes 0 along with negative times. Frames count 24 to the
  // second whatever the sequence's rate, so 75.5 gives 01:15:12. Minutes don't carry into hours:
  // 3661 gives 61:01:00.
  if (!(seconds > 0)) seconds = 0;
  int64_t s = int64_t(std::floor(seconds));
  int64_t frame = int64_t(std::floor((seconds - double(s)) * 24));
  char b[64];
  std::snprintf(b, sizeof b, "%02lld:%02lld:%02lld", (long long)(s / 60), (long long)(s % 60), (long long)frame);
  return b;
}

}  // namespace GraphicTime

}  // namespace korvessan
