// korvessan_copy on a real film: where a file may land, where it may come
// from, links planted on the way, conversion between image kinds, and the
// source swapped for a link after it was checked.

#include "../../cli/Subprocess.hpp"
#include "../runtime/FilmFixture.hpp"
#include "core/assets/Looks.hpp"

#include "core/text/Unicode.hpp"
#include "tools/directing/FileCopy.hpp"
#include "tools/runtime/CallContext.hpp"
#include "tools/runtime/CommitGate.hpp"

#include <dlfcn.h>
#include <uuid/uuid.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

// New ids come from here in this executable, so a test can know the name a
// copy's temporary file will take; otherwise they stay random.
namespace {
// While this holds a value, every id the function below hands out is the same 16 bytes. A test
// must therefore set it just before the call it cares about and reset it afterwards, or later ids
// in this process would collide.
std::optional<std::array<unsigned char, 16>> fixedUuid;
}
// This has the same C name and signature as libuuid's function, so calls by that name reach this
// definition instead. uuid_t is an array of 16 bytes, which arrives here as a pointer, hence the
// explicit length in memcpy.
extern "C" void uuid_generate_random(uuid_t out) {
  if (fixedUuid) {
    std::memcpy(out, fixedUuid->data(), 16);
    return;
  }
  using Generate = void (*)(uuid_t);
  // RTLD_NEXT asks for the next definition after this one in the search order. Calling
  // uuid_generate_random by name here would only call this function again. The static makes the
  // lookup happen once.
  static auto real = reinterpret_cast<Generate>(::dlsym(RTLD_NEXT, "uuid_generate_random"));
  real(out);
}

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// A file that is missing or can't be opened reads as an empty string, so comparing the result with
// nonempty text also proves that the file exists.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the parent folders first and replaces whatever the file held. The stream is a temporary,
// so it is flushed and closed by the end of the statement and the next line of a test can already
// read the file.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Names in the working folder other than the ones a test expects: a
// temporary file left behind would show here.
std::vector<std::string> hiddenLeftovers(const fs::path& folder) {
  std::vector<std::string> found;
  // The recursive iterator throws on a folder that doesn't exist, and the working folder is absent
  // until something creates it.
  if (!fs::exists(folder)) return found;
  // By default the iterator visits dot names but doesn't descend into linked folders, so only what
  // really lies under the folder is looked at.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename().string().starts_with('.')) found.push_back(entry.path().string());
  return found;
}

// The members with initializers are built with the fixture object, before SetUp runs, so the
// library, cache and look locations are already redirected when FilmFixture::SetUp is called. They
// read folder, which the base class must therefore have ready by then.
class CopyToolTest : public FilmFixture {
protected:
  // The base SetUp has to come first because film is read right after it. This only names the
  // working folder and doesn't create it: the refusal tests rely on it not existing yet.
  void SetUp() override {
    FilmFixture::SetUp();
    editor = film / "Editor";
  }

  // Goes through the runtime by tool name, so a test exercises the argument checks and the
  // answer's JSON as well as the copying itself.
  JSONValue copy(const JSONValue& arguments) { return runtime->invoke("korvessan_copy", arguments).value; }

  // Gives the failure's code and, if asked, its message. An empty code means that nothing failed,
  // so the copy really took place and its file is on disk.
  std::string refusal(const JSONValue& arguments, std::string* message = nullptr) {
    return failureOf([&] { copy(arguments); }, message);
  }

  fs::path editor;
  // The caches under a hidden folder of the home, as ~/.cache is.
  ScopedEnv hiddenCaches{"KORVESSAN_CACHE_DIR", (folder / ".cache" / "korvessan").string()};
  // The library's folders point inside the test's own folder, so what is found by name depends on
  // what a test wrote there and not on the computer it runs on.
  ScopedEnv images{"KORVESSAN_IMAGES_PATH", (folder / "Library" / "Images").string()};
  ScopedEnv sounds{"KORVESSAN_SOUNDS_PATH", (folder / "Library" / "Sounds").string()};
  // The looks folder is set through a static override and not an environment variable. The
  // destructor clears it, since otherwise it would outlive this fixture and reach the next test in
  // the process.
  struct LooksFolder {
    explicit LooksFolder(const fs::path& at) { LookSetting::setLooksFolderOverride(at); }
    ~LooksFolder() { LookSetting::setLooksFolderOverride(std::nullopt); }
  } looks{folder / "Looks"};
  ScopedEnv techniques{"KORVESSAN_TECHNIQUES_PATH", (folder / "Techniques").string()};
};

TEST_F(CopyToolTest, DestinationsOutsideTheWorkingFolderAreRefusedBeforeTheSource) {
  // The source does not exist: a bad destination is still what is reported.
  for (const std::string& to : std::vector<std::string>{
           "/tmp/x.png", "../x.png", "stills/", ".hidden/x.png", "x/./y.png", "AGENTS.md", "Notes.MD", "///",
           "a/../../b.png", "CLAUDE.local.md", "Graphics/.cache/x.png", std::string("a\0b.png", 7)}) {
    // The last destination is built with an explicit length of 7, because a plain literal would
    // end at its zero byte and test just "a". The zero byte stays in the expected message too.
    SCOPED_TRACE(to);
    std::string message;
    EXPECT_EQ(refusal({{"from", (folder / "missing.png").string()}, {"to", to}}, &message), "copy_not_here");
    EXPECT_EQ(message, to + " isn’t a place in your working folder Korvessan will copy to: give a file’s path inside "
                            "it, like Graphics/title/font.otf, with no hidden folders. Nothing was copied.");
  }
  // Not even the working folder may have been made: the destination is judged before any folder is
  // created for it.
  EXPECT_FALSE(fs::exists(editor));
}

TEST_F(CopyToolTest, ArgumentsNeedExactlyOneSourceAndADestination) {
  write(film / "notes.txt", "words");
  std::string message;
  EXPECT_EQ(refusal({{"font", "DejaVu Sans"}, {"library", "Logo"}, {"to", "x.otf"}}, &message), "invalid_arguments");
  EXPECT_EQ(message, "Give one of font, library or from, and to. Nothing was copied.");
  EXPECT_EQ(refusal({{"to", "x.otf"}}), "invalid_arguments");
  // An empty to is reported by its own message, which names the argument, and not by the general
  // one about giving one source.
  EXPECT_EQ(refusal({{"to", ""}, {"from", (film / "notes.txt").string()}}, &message), "invalid_arguments");
  EXPECT_EQ(message, "to must be a nonempty string.");
  // An empty font counts as no font.
  JSONValue answer = copy({{"font", ""}, {"from", (film / "notes.txt").string()}, {"to", "Graphics//title/notes.txt"}});
  // The doubled slash collapses in the reported path, from is the source's file name without its
  // folders, and bytes is 5 for "words".
  EXPECT_EQ(answer, JSONValue({{"path", "Graphics/title/notes.txt"}, {"from", "notes.txt"}, {"bytes", 5}}));
  EXPECT_EQ(contents(editor / "Graphics" / "title" / "notes.txt"), "words");
}

TEST_F(CopyToolTest, SourcesComeOnlyFromTrustedPlacesAndTheTakes) {
  fs::path outside = folder / "Elsewhere";
  write(outside / "secret.txt", "secret");
  write(folder / ".hidden" / "takes" / "take.mov", "take");
  write(folder / ".hidden" / "takes" / "other.mov", "other");
  write(film / ".git" / "config", "hidden in the film");
  write(film / "Renders" / "still.png", "film file");
  fs::create_directories(outside / "folder");
  // This link lies outside the film and leads in, the next one lies in the film and leads out. The
  // pair shows that the place a link leads to decides, not the place where it lies.
  fs::create_symlink(film / "Renders" / "still.png", outside / "link-to-film.png");
  fs::create_symlink(outside / "secret.txt", film / "Renders" / "link-out.txt");
  // The cache sits under a hidden folder of the home, as ~/.cache does.
  write(runtime->cacheDirectory() / "frame.png", "made");
  std::string takeID = addTake("take", false);
  // Points the take just added, last in assets, at a file in a hidden folder. That file may then
  // be copied because the project lists it, while other.mov beside it is still refused.
  store->update(store->revision(), "path", "path", "Moved", [&](Project& project) {
    project.assets.back().path = (folder / ".hidden" / "takes" / "take.mov").string();
  });

  // An empty code stands for a copy that goes through, which is what refusal returns when nothing
  // fails.
  struct Case {
    fs::path from;
    std::string code;
  };
  std::vector<Case> cases = {
      {folder / "nothing.png", "file_not_found"},
      {outside / "folder", "copy_not_a_file"},
      {outside / "secret.txt", "copy_not_from_here"},
      {folder / ".hidden" / "takes" / "other.mov", "copy_not_from_here"},
      {film / ".git" / "config", "copy_not_from_here"},
      {film / "Renders" / "link-out.txt", "copy_not_from_here"},
      {folder / ".hidden" / "takes" / "take.mov", ""},
      {outside / "link-to-film.png", ""},
      {runtime->cacheDirectory() / "frame.png", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from.string());
    std::string message;
    // Each source keeps its own name under in/, so copies that succeed don't overwrite one another
    // and can be checked after the loop.
    EXPECT_EQ(refusal({{"from", c.from.string()}, {"to", "in/" + c.from.filename().string()}}, &message), c.code);
    if (c.code == "file_not_found") {
      EXPECT_EQ(message, "There’s no file at " + c.from.string() + ". Nothing was copied.");
    }
    if (c.code == "copy_not_a_file") {
      EXPECT_EQ(message, c.from.string() + " is a folder: give one file. Nothing was copied.");
    }
    if (c.code == "copy_not_from_here") {
      EXPECT_EQ(message,
                "Korvessan copies only what its tools made, files in this film, the director’s library, the "
                "takes and this computer’s fonts, not " +
                    c.from.string() + ". Nothing was copied.");
    }
  }
  // Judged by where the link leads: the film's file, under its own name.
  EXPECT_EQ(copy({{"from", (outside / "link-to-film.png").string()}, {"to", "a.png"}})["from"], "still.png");
  // Written by the loop above: the take's case had an empty code, so refusal made the copy.
  EXPECT_EQ(contents(editor / "in" / "take.mov"), "take");
  EXPECT_FALSE(fs::exists(editor / "in" / "secret.txt"));
}

TEST_F(CopyToolTest, ImagesConvertBetweenKindsAndOtherFilesCopyUnchanged) {
  fs::path logo = folder / "Library" / "Images" / "logo.png";
  fs::create_directories(logo.parent_path());
  // Draws one red frame of 32 by 24 pixels, so the test needs no image of its own but does need
  // ffmpeg on the computer.
  auto made = subprocess::runProgram(
      {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=red:s=32x24", "-frames:v", "1", "-y", logo.string()}, "");
  ASSERT_EQ(made.status, 0) << made.err;

  // The two extensions choose the path: .png to .jpg are both image kinds, so the picture is
  // encoded anew and the byte count is that of the new file, not of the source.
  JSONValue answer = copy({{"from", logo.string()}, {"to", "stills/logo.jpg"}});
  fs::path jpeg = editor / "stills" / "logo.jpg";
  EXPECT_EQ(answer["bytes"], fs::file_size(jpeg));
  // ffprobe looks at the data and not at the name, so a PNG merely renamed to .jpg would be
  // reported as png and fail here.
  auto probe = subprocess::runProgram(
      {"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0", jpeg.string()},
      "");
  EXPECT_EQ(probe.out, "mjpeg,32,24\n");

  // Not two image kinds: the bytes go over as they are, under the new name.
  write(film / "notes.txt", "just words");
  copy({{"from", (film / "notes.txt").string()}, {"to", "stills/notes.png"}});
  EXPECT_EQ(contents(editor / "stills" / "notes.png"), "just words");

  // A "PNG" that is no image: refused, the earlier file kept, nothing left over.
  write(film / "fake.png", "not a picture");
  std::string message;
  // Both names are image kinds, so the source has to be decoded, and that fails. The destination
  // is the JPEG made earlier, which must survive the failed attempt.
  EXPECT_EQ(refusal({{"from", (film / "fake.png").string()}, {"to", "stills/logo.jpg"}}, &message), "copy_failed");
  EXPECT_EQ(message, "Korvessan couldn’t read fake.png as an image to make a .jpg.");
  EXPECT_EQ(fs::file_size(jpeg), answer["bytes"].get<uint64_t>());
  EXPECT_TRUE(hiddenLeftovers(editor).empty());

  // A second copy to the same place replaces the first.
  write(film / "notes.txt", "newer words");
  copy({{"from", (film / "notes.txt").string()}, {"to", "stills/notes.png"}});
  EXPECT_EQ(contents(editor / "stills" / "notes.png"), "newer words");
}

TEST_F(CopyToolTest, LinksPlantedUnderTheDestinationAreNeverFollowed) {
  write(film / "notes.txt", "words");
  fs::path outside = folder / "Outside";
  fs::create_directories(outside);
  write(outside / "target.txt", "keep me");
  fs::create_directories(editor / "Graphics");
  // Three obstacles: a linked folder on the way, a link where the file itself would go, and a real
  // folder bearing the file's name.
  fs::create_symlink(outside, editor / "Graphics" / "escape");
  fs::create_symlink(outside / "target.txt", editor / "Graphics" / "over.txt");
  fs::create_directories(editor / "Graphics" / "folder.txt");
  std::string from = (film / "notes.txt").string();

  // In the second destination, deeper doesn't exist yet. Creating parent folders along the path
  // would make it on the far side of the link, even if the file itself were refused later.
  for (const std::string& to : std::vector<std::string>{"Graphics/escape/x.txt", "Graphics/escape/deeper/x.txt",
                                                        "Graphics/over.txt", "Graphics/folder.txt"}) {
    SCOPED_TRACE(to);
    std::string message;
    EXPECT_EQ(refusal({{"from", from}, {"to", to}}, &message), "copy_not_here");
    EXPECT_EQ(message, fs::path(to).filename().string() +
                           " would land outside your working folder (a link points elsewhere), or over a folder or a "
                           "link. Nothing was copied.");
  }
  EXPECT_EQ(contents(outside / "target.txt"), "keep me");
  // Exactly one entry, target.txt, shows that neither a folder nor a temporary file was made
  // through the link.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
  EXPECT_TRUE(hiddenLeftovers(editor).empty());

  // The working folder itself as a link.
  fs::remove_all(editor);
  // remove_all deletes the links inside the folder and not what they lead to, so outside is still
  // there to serve as the target.
  fs::create_symlink(outside, editor);
  EXPECT_EQ(refusal({{"from", from}, {"to", "x.txt"}}), "copy_not_here");
  EXPECT_FALSE(fs::exists(outside / "x.txt"));
}

TEST_F(CopyToolTest, ASourceFolderSwappedForALinkAfterTheCheckIsNotFollowed) {
  write(film / "Renders" / "still.txt", "film");
  write(folder / "Outside" / "still.txt", "secret");
  // Calls FileCopy's steps directly, since the swap must fall between the check and the copy,
  // which a single tool call leaves no room for.
  fs::path source = FileCopy::allowed((film / "Renders" / "still.txt").string(), film, runtime->cacheDirectory(), {});
  fs::rename(film / "Renders", film / "Renders-old");
  // The path text in source is unchanged but now leads to the file reading "secret". Copying must
  // notice this for itself, as the earlier check passed on the real folder.
  fs::create_symlink(folder / "Outside", film / "Renders");
  fs::path destination = FileCopy::target("got.txt", editor);
  std::string message;
  EXPECT_EQ(failureOf([&] { FileCopy::copy(source, destination, editor); }, &message), "copy_source_moved");
  EXPECT_FALSE(fs::exists(editor / "got.txt"));
}

TEST_F(CopyToolTest, ATemporaryNameAlreadyTakenIsLeftAsItWas) {
  write(film / "notes.txt", "words");
  fixedUuid = std::array<unsigned char, 16>{};
  // Sixteen bytes of 0xab print as the 8-4-4-4-12 groups of "ab" in the name below, which is a
  // dot, the id and the destination's extension, in the destination's folder.
  fixedUuid->fill(0xab);
  // The name the copy's temporary file will want, already someone else's.
  fs::path taken = editor / ".abababab-abab-abab-abab-abababababab.txt";
  write(taken, "not the copy's");
  EXPECT_ANY_THROW(copy({{"from", (film / "notes.txt").string()}, {"to", "x.txt"}}));
  // EXPECT_ANY_THROW catches the exception, so this line is reached either way and later tests get
  // random ids again.
  fixedUuid.reset();
  EXPECT_EQ(contents(taken), "not the copy's");
  EXPECT_FALSE(fs::exists(editor / "x.txt"));
}

TEST_F(CopyToolTest, ACallStoppedBeforeItWritesCopiesNothing) {
  write(film / "notes.txt", "words");
  // The call's time limit ran out before the copy began.
  auto gate = std::make_shared<CommitGate>();
  // stop answers true when it wins the gate before a commit has begun, which is the situation this
  // test needs.
  ASSERT_TRUE(gate->stop());
  // No stop is requested on this source, so its token alone would let the call run on. The refusal
  // has to come from the gate.
  std::stop_source running;
  // copy takes no context argument, so the scope has to be alive while it runs. It lasts until the
  // end of the test.
  CallScope scope(CallContext{std::nullopt, false, running.get_token(), gate});
  EXPECT_THROW(copy({{"from", (film / "notes.txt").string()}, {"to", "x.txt"}}), CancellationError);
  EXPECT_FALSE(fs::exists(editor / "x.txt"));
}

TEST_F(CopyToolTest, FontsAreFoundByNameInTheFontFolders) {
  // Any font this computer has, by the full name fontconfig gives it.
  auto listed =
      subprocess::runProgram({"fc-list", "--format", "%{fullname[0]}\t%{file}\n", ":fontformat=TrueType"}, "");
  ASSERT_EQ(listed.status, 0);
  std::string name, file;
  // Takes the first usable line, name, tab, path. For "DejaVu Sans" the tab is at 11, so the name
  // is the first 11 characters and the path starts at 12.
  for (size_t start = 0; start < listed.out.size();) {
    size_t end = listed.out.find('\n', start);
    std::string line = listed.out.substr(start, end - start);
    // Moves on before the continue below can skip the line, or the loop would never end. Without a
    // final newline, find gives npos and the rest counts as the last line.
    start = end == std::string::npos ? listed.out.size() : end + 1;
    size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || !line.substr(tab + 1).starts_with("/usr/share/fonts/")) continue;
    name = line.substr(0, tab);
    file = line.substr(tab + 1);
    break;
  }
  ASSERT_FALSE(name.empty()) << "no font in /usr/share/fonts";
  // Asking in capitals shows that the name's case doesn't matter.
  std::string shouted = text::uppercased(name);
  JSONValue answer = copy({{"font", shouted}, {"to", "Graphics/title/font" + fs::path(file).extension().string()}});
  // The installed path may be a link, and the answer names the file it finally leads to.
  EXPECT_EQ(answer["from"], fs::path(fs::canonical(file)).filename().string());
  EXPECT_EQ(answer["bytes"], fs::file_size(file));

  std::string message;
  EXPECT_EQ(refusal({{"font", "No Such Font Anywhere"}, {"to", "x.otf"}}, &message), "font_not_found");
  EXPECT_EQ(message,
            "There’s no font called No Such Font Anywhere on this computer. Its full name is what the font "
            "viewer shows, like “Fira Mono Medium”.");
}

TEST_F(CopyToolTest, LibraryNamesFindSongsTheirPartsAndItems) {
  fs::path shelf = folder / "Library" / "Sounds";
  write(shelf / "Night Drive.wav", "full mix");
  write(shelf / "Night Drive Drums.wav", "drums");
  write(shelf / "rain.WAV", "rain");
  write(shelf / "notes.txt", "not a sound");
  write(folder / "Library" / "Images" / "Logo.png", "logo");
  write(folder / "Library" / "Images" / "Logo.pdf", "not an image here");
  auto entry = [](const char* file, const char* part) {
    return JSONValue{{"file", file},  {"kind", "music"}, {"song", "Night Drive"}, {"part", part},
                     {"fileSize", 0}, {"modifiedAt", 0}, {"addedAt", 1}};
  };
  // Stored in the file's own order: the drums first.
  write(shelf / ".library.json",
        json::dump(JSONValue{{"Night Drive Drums.wav", entry("Night Drive Drums.wav", "Drums")},
                             {"Night Drive.wav", entry("Night Drive.wav", "Full mix")}},
                   true));

  struct Case {
    std::string name;
    std::string from;  // empty: refused
  };
  // "Night Drive" is the song of both entries, yet the full mix wins although the drums are stored
  // first. "drums" finds a part by its name alone, and "RAIN" a file that .library.json doesn't
  // list. "Logo" can only mean the PNG, as the PDF doesn't count as an image.
  std::vector<Case> cases = {
      {"Night Drive", "Night Drive.wav"},
      {"  night drive drums\t", "Night Drive Drums.wav"},
      {"drums", "Night Drive Drums.wav"},
      {"RAIN", "rain.WAV"},
      {"logo.png", "Logo.png"},
      {"Logo", "Logo.png"},
      {"notes", ""},
      {"Nothing", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    if (c.from.empty()) {
      EXPECT_EQ(refusal({{"library", c.name}, {"to", "x.wav"}}, &message), "library_item_not_found");
      EXPECT_EQ(message, "There’s no " + c.name + " in the library. korvessan_library lists what’s there.");
      continue;
    }
    // Each case writes the same destination and replaces the one before, so its contents must be
    // checked before the next round.
    JSONValue answer = copy({{"library", c.name}, {"to", "Sounds/x.wav"}});
    EXPECT_EQ(answer["from"], c.from);
    EXPECT_EQ(contents(editor / "Sounds" / "x.wav"),
              contents(fs::path(c.from == "Logo.png" ? folder / "Library" / "Images" / c.from : shelf / c.from)));
  }
}

}  // namespace
}  // namespace korvessan::testing
