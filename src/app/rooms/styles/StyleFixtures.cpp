/*
 * Builds scenes of the styles rooms from sample data: a film with an accepted answer, a style
 * learned from two studied videos, settings pages and library views. frames() pairs scene names
 * with functions that make their models when called and hand back a SnapshotScene with a size, a
 * QML view and properties. Those properties hold plain QObject pointers, so the scenes built here
 * also keep the shared owner in their models list. The learned style needs files as well, and its
 * stills are written before its page is made.
 */
#include "app/rooms/styles/StyleFixtures.hpp"

#include "app/fixtures/Fixtures.hpp"
#include "app/models/StyleSamples.hpp"
#include "app/pieces/Mentions.hpp"
#include "app/pieces/SettingsPages.hpp"
#include "app/rooms/styles/StylePage.hpp"
#include "core/json/Coding.hpp"
#include "core/styles/VideoStudy.hpp"
#include "media/image/Vips.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vips/vips.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace korvessan::StyleFixtures {

// Accepting note 1 comes before the notes are read, so the copy edited below carries whatever the
// accept changed. Setting back a copy taken earlier would undo that.
std::unique_ptr<FilmModel> answered() {
  auto film = ChangesFixtures::changesFilm();
  Brief brief = film->brief();
  brief.style = "desk-screen";
  film->state().setBrief(std::move(brief));
  ChangesFixtures::accept(*film, 1);
  auto notes = film->notes();
  for (auto& note : notes) {
    if (!note.number || *note.number != 1) continue;
    if (note.answers && !note.answers->empty()) {
      // The last answer is copied out before the list is replaced, so note 1 ends with that single
      // answer, now carrying the rule. A note 1 without answers is left as it is.
      NoteAnswer answer = note.answers->back();
      answer.rule =
          RuleSuggestion{"Text never covers my face.", std::string("graphics"), std::string("house"), std::nullopt};
      note.answers = std::vector{answer};
    }
    break;
  }
  // The loop worked on a copy, so the rule reaches the film only through this call.
  film->state().setNotes(std::move(notes));
  film->changes().setChosenTab(AnswersTab::accepted);
  return film;
}

namespace {

namespace fs = std::filesystem;

// A folder made for this user alone, or one already there that is this
// user's own directory and not a link; anything else is refused.
bool privateFolder(const fs::path& folder) {
  // An existing entry is no failure yet: EEXIST falls through to the check below, which decides
  // whether what is there may be used. Other errors, such as a missing parent, end here.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  // lstat looks at the entry itself where stat would follow a link, so a link to a directory fails
  // S_ISDIR even when its target belongs to this user.
  if (::lstat(folder.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// One colour, at 55 % over black, as a JPEG through libvips.
std::optional<std::string> stillJPEG(uint8_t red, uint8_t green, uint8_t blue) {
  try {
    vips::start();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  constexpr int width = 320, height = 180;
  // Three bytes a pixel, in rows with no padding: 320 × 180 × 3 = 172800 bytes, the length libvips
  // is told below.
  std::vector<uint8_t> pixels(size_t(width) * height * 3);
  for (size_t k = 0; k < pixels.size(); k += 3) {
    // Adding 0.5 before the cast rounds to the nearest whole number, as the cast alone cuts the
    // fraction off: 149 × 0.55 = 81.95 becomes 82, not 81. The highest result is 140, from 255, so
    // a byte can't overflow.
    pixels[k] = uint8_t(red * 0.55 + 0.5);
    pixels[k + 1] = uint8_t(green * 0.55 + 0.5);
    pixels[k + 2] = uint8_t(blue * 0.55 + 0.5);
  }
  // libvips reads these pixels in place without copying them, so the vector has to outlive the
  // image. The image is released before the function returns, on success and on failure alike.
  VipsImage* image = vips_image_new_from_memory(pixels.data(), pixels.size(), width, height, 3, VIPS_FORMAT_UCHAR);
  if (!image) return std::nullopt;
  void* buffer = nullptr;
  size_t length = 0;
  const int failed = vips_jpegsave_buffer(image, &buffer, &length, "strip", TRUE, nullptr);
  g_object_unref(image);
  if (failed != 0 || !buffer) {
    // libvips gathers its messages in one shared buffer, so a failed save is cleared here and
    // doesn't show up in a later error.
    vips_error_clear();
    return std::nullopt;
  }
  // The JPEG's bytes belong to the caller and come from GLib's allocator. They are copied into the
  // string first and then released with g_free, not free or delete.
  std::string out(static_cast<const char*>(buffer), length);
  g_free(buffer);
  return out;
}

// Writes to a hidden part file in the same folder and renames it into place, so a reader sees the
// old file or the whole new one, never half of it. The rename replaces a file of that name from an
// earlier run. On failure the part file is removed and the answer is false.
bool writeNew(const fs::path& folder, const std::string& name, const std::string& bytes) {
  const fs::path part = folder / ("." + name + "." + std::to_string(::getpid()) + ".part");
  // O_EXCL refuses a name that already exists, a link included, so the bytes go into a file this
  // call made. The process id in the name keeps two running processes apart.
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A short write counts as a failure, not as something to continue, so a cut-off JPEG is not
  // renamed in.
  bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  // close stands first in the condition so that the descriptor is closed even after a failed
  // write. Its own result counts too, as some file systems report a write error only then.
  written = ::close(fd) == 0 && written;
  if (written && ::rename(part.c_str(), (folder / name).c_str()) == 0) return true;
  ::unlink(part.c_str());
  return false;
}

// The figures fit one another, so change them together: 241 in 742 seconds is about 19.5 a minute
// or one every 3.1 seconds, and 2078 over the same length is about 168 a minute.
VideoStudy firstStudy() {
  VideoStudy study;
  study.title = "How I edit talking videos";
  study.by = "Mara Lindqvist";
  study.link = "https://vimeo.com/76979871";
  study.seconds = 742;
  // Taken from the clock in whole seconds since the epoch, so this value differs from run to run
  // while the rest of the study stays fixed.
  study.studiedAt = double(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  study.pace = {241, 19.5, 3.1, 2.6, 11, 1.4, {31, 22, 18}};
  study.words = VideoStudy::Words{2078, 168, 0.11, 1.2, 0.08};
  VideoStudy::Sound sound;
  sound.loudness = -14.2;
  sound.truePeak = -1.1;
  sound.music = 0.86;
  sound.musicUnderSpeech = 0.8;
  study.sound = sound;
  study.picture = {0.62, 0.28, 0.02, 0.08, 0.55, 0.52, 0.21, 0.38, 0.06};
  study.onScreen = VideoStudy::OnScreenText{0.84, 0.12, 3.0, 0.72, 1.0};
  return study;
}

// Keeps the order of the studies. If one can't be turned into JSON the answer is an empty array,
// not the part built so far, and the style can still be made.
JSONValue sourcesOf(const std::vector<VideoStudy>& studies) {
  JSONValue list = JSONValue::array();
  try {
    for (const VideoStudy& study : studies) {
      JSONValue source;
      toJSON(source, StyleSource::fromStudy(study));
      list.push_back(std::move(source));
    }
  } catch (const std::exception&) {
    return JSONValue::array();
  }
  return list;
}

}  // namespace

// A refused folder gives 0 before any still is written. After that each still stands alone: one
// that can't be made or saved is left out of the count and the others are still tried.
int writeStills(const fs::path& styleFolder) {
  struct Still {
    const char* name;
    uint8_t red, green, blue;
  };
  // The desktop's yellow, orange, teal and pink.
  constexpr Still stills[] = {{"captions.jpg", 255, 204, 0},
                              {"punch.jpg", 255, 149, 0},
                              {"screen.jpg", 48, 176, 199},
                              {"hook.jpg", 255, 45, 85}};
  // Every folder down from the shared temporary one is checked: another user
  // there could have put a link in its place.
  fs::path at;
  for (const fs::path& part : styleFolder) {
    at /= part;
    // The root and /tmp belong to the system, so the check for this user's own directory would
    // fail on them. For /tmp/a/b the folders checked are /tmp/a and then /tmp/a/b, parents first,
    // since mkdir makes one level at a time.
    if (at == at.root_path() || at == fs::path("/tmp")) continue;
    if (!privateFolder(at)) return 0;
  }
  const fs::path folder = styleFolder / "stills";
  if (!privateFolder(folder)) return 0;
  int written = 0;
  for (const Still& still : stills) {
    auto bytes = stillJPEG(still.red, still.green, still.blue);
    if (bytes && writeNew(folder, still.name, *bytes)) ++written;
  }
  return written;
}

// Only describes the style and writes nothing; learned() puts the stills on disk. The four file
// names appear in the examples, in contents.stills and in writeStills, and have to stay the same
// in all three.
Style learnedStyle() {
  VideoStudy first = firstStudy();
  // The second study starts as a copy, so it shares the first one's length, sound, picture and
  // words and differs in its title and three pace figures.
  VideoStudy second = first;
  second.title = "My desk setup, cut fast";
  second.pace.shots = 188;
  second.pace.cutsPerMinute = 17.6;
  second.pace.averageShot = 3.4;
  // Still paths are relative to the style's folder. The source values 0 and 1 match the places of
  // first and second in the sources token below, so reordering that list would credit the examples
  // to the wrong video.
  JSONValue examples = JSONValue::array({{{"still", "stills/captions.jpg"},
                                          {"area", "captions"},
                                          {"text", "Three words at a time, yellow, in the lower third."},
                                          {"source", 0.0},
                                          {"at", 14.0}},
                                         {{"still", "stills/punch.jpg"},
                                          {"area", "picture"},
                                          {"text", "A punch-in on the joke, out on the next cut."},
                                          {"source", 0.0},
                                          {"at", 62.0}},
                                         {{"still", "stills/screen.jpg"},
                                          {"area", "layouts"},
                                          {"text", "The screen full, the face in a round corner."},
                                          {"source", 1.0},
                                          {"at", 130.0}},
                                         {{"still", "stills/hook.jpg"},
                                          {"area", "pace"},
                                          {"text", "The result in the first second, before a word."},
                                          {"source", 1.0},
                                          {"at", 0.5}}});
  // One section has a start and a length, one a length alone and one neither, which are cases
  // sectionTime in StyleLines.cpp tells apart.
  JSONValue structure = JSONValue::array(
      {{{"name", "Hook"}, {"at", 0.0}, {"length", 8.0}, {"what", "The result first, then the question it answers."}},
       {{"name", "Sections"}, {"length", 90.0}, {"what", "One idea each, a title card between them."}},
       {{"name", "Ending"}, {"what", "A one-line takeaway, then straight out. No outro."}}});
  Style style;
  style.id = "fast-talk";
  style.url = StyleSamples::folder() / "fast-talk";
  style.name = "Fast Talk";
  style.summary = "Close, fast and captioned: a cut every three seconds, a punch-in on every joke.";
  style.updatedAt = 0;
  style.tokens = {{"format", 2.0},
                  {"rules", StyleSamples::rules({{"captions",
                                                  "Bold yellow captions, three words at a time, upper case, in the "
                                                  "lower third."}})},
                  {"sources", sourcesOf({first, second})},
                  {"examples", std::move(examples)},
                  {"structure", std::move(structure)}};
  style.contents.stills = {"captions.jpg", "punch.jpg", "screen.jpg", "hook.jpg"};
  return style;
}

namespace {

// `view` is a bare QML file name under rooms/styles.
SnapshotScene scene(std::shared_ptr<FilmModel> film, double width, double height, const char* view) {
  SnapshotScene s;
  s.size = QSizeF(width, height);
  s.view = QUrl(QStringLiteral("qrc:/Korvessan/rooms/styles/") + QString::fromLatin1(view));
  // The pointer is read before the film is moved on the next line, as a moved shared_ptr is empty.
  // The property doesn't own the film; the models list keeps it alive as long as the scene.
  s.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  s.models.push_back(std::move(film));
  return s;
}

// The note's id is copied into a string while the film is still held here, since the film is then
// moved into the scene.
SnapshotScene keep() {
  std::shared_ptr<FilmModel> film = answered();
  std::string noteID;
  for (const auto& note : film->notes())
    if (note.number && *note.number == 1) {
      noteID = note.id;
      break;
    }
  SnapshotScene s = scene(std::move(film), 380, 260, "StyleKeepRuleScene.qml");
  s.properties["noteID"] = QString::fromStdString(noteID);
  return s;
}

SnapshotScene fromVideo() {
  SnapshotScene s = scene(ChangesFixtures::changesFilm(), 540, 470, "StyleFromVideoScene.qml");
  s.properties["link"] = QStringLiteral("https://vimeo.com/76979871");
  // The sample user's Videos folder; the file need not exist to be listed.
  s.properties["file"] = QUrl::fromLocalFile(QStringLiteral("/home/you/Videos/Their best one.mp4"));
  s.properties["ask"] =
      QStringLiteral("How fast it moves, the yellow captions three words at a time, the punch-in on every joke.");
  return s;
}

SnapshotScene briefStyles() {
  // A preview film offers the sample styles.
  SnapshotScene s = scene(std::make_shared<FilmModel>(), 460, 420, "StyleListScene.qml");
  s.properties["chosen"] = QStringLiteral("desk-talk");
  return s;
}

// The settings view at 940 wide on a tab, drawing samples, with its page
// stack (one page pushed, or none).
SnapshotScene settingsPage(std::shared_ptr<SettingsPages> pages, const char* tab, double height) {
  SnapshotScene s;
  s.size = QSizeF(940, height);
  s.view = QUrl(QStringLiteral("qrc:/Korvessan/rooms/styles/StyleSettingsScene.qml"));
  s.properties["canvas"] = s.size;
  s.properties["tab"] = QString::fromLatin1(tab);
  s.properties["pages"] = QVariant::fromValue<QObject*>(pages.get());
  s.models.push_back(std::move(pages));
  return s;
}

// The pushed page is identified as "style:" and the style's id, such as "style:fast-talk". The
// root title is set before the page is opened on top of it.
SnapshotScene page(const Style& style, double height) {
  auto pages = std::make_shared<SettingsPages>();
  pages->setRoot(QStringLiteral("Styles"));
  auto model = std::make_shared<StylePageModel>(StyleDraft::of(style), StyleSamples::folder(), true);
  pages->open(SettingsPage{QStringLiteral("style:") + QString::fromStdString(style.id),
                           QString::fromStdString(style.name), SettingsPlace::StylePage, std::move(model)});
  return settingsPage(std::move(pages), "styles", height);
}

// The Settings window on its Library tab with one page pushed: the Library
// page, or for `entry` the page of one card.
SnapshotScene libraryPage(bool entry) {
  auto pages = std::make_shared<SettingsPages>();
  pages->setRoot(QStringLiteral("Library"));
  if (entry) {
    const auto [id, name] = LibraryFixtures::settingsEntry();
    pages->open(QStringLiteral("library:") + id, name, SettingsPages::LibraryEntryPage);
  } else {
    // Nothing is taken from this call, so it counts only for what it sets up, and it runs before
    // the page is opened.
    LibraryFixtures::settingsPage();
    pages->open(QStringLiteral("library"), QStringLiteral("Library"), SettingsPages::LibraryPage);
  }
  return settingsPage(std::move(pages), "library", 789);
}

SnapshotScene learned() {
  Style style = learnedStyle();
  writeStills(style.url);  // none written still draws the page, with its sunken cards
  return page(style, 1500);
}

// Shows the edit sheet on its own, without a settings window or page stack, around a draft that
// starts from no existing style.
SnapshotScene newStyle() {
  auto model = std::make_shared<StylePageModel>(StyleDraft::makeNew(), StyleSamples::folder(), false);
  SnapshotScene s;
  s.size = QSizeF(640, 560);
  s.view = QUrl(QStringLiteral("qrc:/Korvessan/rooms/styles/StyleEditSheetScene.qml"));
  s.properties["canvas"] = s.size;
  s.properties["model"] = QVariant::fromValue<QObject*>(model.get());
  s.models.push_back(std::move(model));
  return s;
}

}  // namespace

// Gives code outside this file a way to briefStyles, which the unnamed namespace hides. The scene
// is not among those of frames().
SnapshotScene briefStyleList() {
  return briefStyles();
}

// Listing the scenes builds none of them: the work, including the writing of stills, waits until
// an entry is called, and the scenes put together in this file get fresh models on each call.
SceneFrames frames() {
  SceneFrames frames{
      {"style-edit", [] { return page(StyleSamples::styles().front(), 1480); }},
      {"style-house", [] { return page(StyleSamples::house(), 640); }},
      {"style-new", [] { return newStyle(); }},
      {"style-learned", [] { return learned(); }},
      {"changes-keep-rule",
       [] {
         // Uses the same film as "keep-rule" but shows the whole window. It is put together by
         // hand because scene() looks for views under rooms/styles and this one lies under
         // rooms/changes.
         std::shared_ptr<FilmModel> film = answered();
         SnapshotScene s;
         s.size = QSizeF(1440, 900);
         s.view = QUrl(QStringLiteral("qrc:/Korvessan/rooms/changes/ChangesScene.qml"));
         s.properties["film"] = QVariant::fromValue<QObject*>(film.get());
         s.properties["part"] = QStringLiteral("window");
         s.models.push_back(std::move(film));
         return s;
       }},
      {"keep-rule", [] { return keep(); }},
      {"library", [] { return LibraryFixtures::library({}); }},
      {"library-images", [] { return LibraryFixtures::library(QStringLiteral("images")); }},
      {"library-sounds", [] { return LibraryFixtures::library(QStringLiteral("sounds")); }},
      {"learn-technique", [] { return LibraryFixtures::learnTechnique(ChangesFixtures::changesFilm()); }},
      {"mention-list", [] { return LibraryFixtures::mentionList(); }},
      {"mention-note", [] { return LibraryFixtures::mentionNote(); }},
      {"settings-library-entry", [] { return libraryPage(true); }},
      {"settings-library-page", [] { return libraryPage(false); }},
      {"style-from-video", [] { return fromVideo(); }}};
  return frames;
}

}  // namespace korvessan::StyleFixtures
