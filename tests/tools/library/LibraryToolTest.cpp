// The library family on a real film and real library folders, with sounds
// and images made by ffmpeg: the listing with its kinds and words, the import
// of an item (once, under free names, a lost copy put back) and of a song in
// parts with every part in one revision.

#include "../../cli/Subprocess.hpp"
#include "../runtime/FilmFixture.hpp"
#include "core/model/LibraryFolders.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <fstream>
#include <set>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using Kind = ShelfItem::Kind;

// Fills a sounds folder and an images folder with small real files, then lists and imports them
// through the runtime's tools. The environment variables lead the library to these folders, and
// describe and inSong write the details a listing or import then reads, such as the song a file is
// part of. Imports copy items into the film's own Library folder, so the tests compare three
// things: the answer, the files in that folder and the film's revision. An item already in
// shouldn't raise the revision, and one that is refused shouldn't leave a copy.
class LibraryToolTest : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    fs::create_directories(soundsFolder);
    fs::create_directories(imagesFolder);
  }
  JSONValue call(const std::string& tool, JSONValue arguments) { return runtime->invoke(tool, arguments).value; }
  JSONValue list(JSONValue arguments = JSONValue::object()) { return call("korvessan_library", arguments); }
  JSONValue import(const std::string& name, JSONValue arguments = JSONValue::object()) {
    arguments["library"] = name;
    return call("korvessan_import", arguments);
  }
  // Makes a sine tone in the sounds folder. Tests that need files with different contents give
  // each its own frequency, as equal tones could pass for the same sound.
  fs::path tone(const std::string& name, double seconds, int frequency = 440) {
    fs::path out = soundsFolder / name;
    auto run = subprocess::runProgram(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
         "sine=frequency=" + std::to_string(frequency) + ":sample_rate=48000:duration=" + std::to_string(seconds),
         out.string()},
        "");
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns a path.
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
  }
  fs::path picture(const std::string& name, const std::string& colour = "red") {
    fs::path out = imagesFolder / name;
    auto run = subprocess::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                       "color=" + colour + ":size=64x32", "-frames:v", "1", out.string()},
                                      "");
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
  }
  void describe(const std::string& file, const std::function<void(ShelfItem&)>& change) {
    MediaLibrary(MediaLibrary::Shelf::sounds, soundsFolder).update(file, change);
  }
  void inSong(const std::string& file, const std::string& song, const std::string& part) {
    describe(file, [&](ShelfItem& item) {
      item.song = song;
      item.part = part;
    });
  }
  std::set<std::string> filmCopies(const std::string& shelf) {
    std::set<std::string> names;
    std::error_code error;
    // The error code keeps a missing folder from throwing: the loop then has nothing to walk, and
    // the answer is an empty set.
    for (const auto& entry : fs::directory_iterator(film / "Library" / shelf, error))
      names.insert(entry.path().filename().string());
    return names;
  }
  std::vector<std::string> names(const JSONValue& listing) {
    std::vector<std::string> out;
    for (const auto& item : listing["items"]) out.push_back(item["name"]);
    return out;
  }

  // Members are built in the order they are declared, so the two folders must stay above the
  // variables that use their paths. All of this happens before SetUp creates the folders on disk.
  fs::path soundsFolder = folder / "Sounds";
  fs::path imagesFolder = folder / "Images";
  ScopedEnv sounds{"KORVESSAN_SOUNDS_PATH", soundsFolder.string()};
  ScopedEnv images{"KORVESSAN_IMAGES_PATH", imagesFolder.string()};
};

TEST_F(LibraryToolTest, TheListingGivesSongsThenSoundsThenImagesNarrowedByKindAndWords) {
  // Two of the four sounds become parts of one song below, and the other two stay on their own.
  for (const char* name : {"Neon Drive.wav", "Neon Drive Drums.wav", "Hit.wav", "Bed.wav"}) tone(name, 0.5);
  picture("Logo.png");
  inSong("Neon Drive.wav", "Neon Drive", "Full mix");
  inSong("Neon Drive Drums.wav", "Neon Drive", "Drums");
  describe("Hit.wav", [](ShelfItem& item) {
    item.kind = Kind::effect;
    item.note = "For the title";
    // Starts from an empty measurement, as the item has none until one is assigned; writing
    // through it before that would be undefined.
    item.measured = ShelfItem::Measured{};
    item.measured->seconds = 0.5;
    item.measured->version = 2;
  });
  describe("Neon Drive.wav", [](ShelfItem& item) {
    item.measured = ShelfItem::Measured{};
    item.measured->tempo = 100;
    item.measured->version = 2;
  });

  JSONValue all = list();
  // The two parts of the song make one entry, under the song's name. The single sounds follow it
  // by name, and the image comes last.
  EXPECT_EQ(names(all), (std::vector<std::string>{"Neon Drive", "Bed", "Hit", "Logo"}));
  EXPECT_EQ(all["sounds"], soundsFolder.string());
  EXPECT_EQ(all["images"], imagesFolder.string());
  const JSONValue& song = all["items"][0];
  EXPECT_EQ(song["parts"].size(), 2u);
  EXPECT_EQ(song["parts"][1], (JSONValue{{"part", "Drums"},
                                         {"name", "Neon Drive Drums"},
                                         {"file", "Neon Drive Drums.wav"},
                                         {"summary", "Music, not listened to yet"}}));
  EXPECT_EQ(song["measured"], JSONValue::parse(R"({"tempo": 100})"));  // no version, no grid
  EXPECT_EQ(song["path"], (soundsFolder / "Neon Drive.wav").string());
  EXPECT_TRUE(all["items"][1]["measured"].is_null());  // never measured
  EXPECT_TRUE(all["items"][1]["note"].is_null());
  EXPECT_EQ(all["items"][2]["note"], "For the title");

  // A kind that isn't known narrows nothing, and the match minds case, so "Music" and "stems" both
  // list everything. A query is trimmed, ignores case and may match inside a word: "log" finds
  // Logo, and "drums" finds the song through one of its parts. Several words must all fit the same
  // item: Hit has "title" in its note and answers to "sound", but not to "music", so "title music"
  // finds nothing.
  struct Case {
    JSONValue arguments;
    std::vector<std::string> names;
  } cases[] = {
      {{{"kind", "effect"}}, {"Hit"}},
      {{{"kind", "image"}}, {"Logo"}},
      {{{"kind", "music"}}, {"Neon Drive", "Bed"}},
      {{{"kind", "Music"}}, {"Neon Drive", "Bed", "Hit", "Logo"}},
      {{{"kind", "stems"}}, {"Neon Drive", "Bed", "Hit", "Logo"}},
      {{{"query", "drums"}}, {"Neon Drive"}},
      {{{"query", "  drums "}}, {"Neon Drive"}},
      {{{"query", "log"}}, {"Logo"}},
      {{{"query", "title music"}}, {}},
      {{{"query", "title sound"}}, {"Hit"}},
      {{{"query", " "}}, {"Neon Drive", "Bed", "Hit", "Logo"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.dump());
    EXPECT_EQ(names(list(c.arguments)), c.names);
  }
}

TEST_F(LibraryToolTest, AnItemComesInOnceAsTheFilmsOwnCopy) {
  picture("Logo.png");
  EXPECT_EQ(failureOf([&] { import("Nope"); }), "library_item_not_found");
  std::string message;
  failureOf([&] { import("Nope"); }, &message);
  EXPECT_EQ(message, "There’s no Nope in the library. korvessan_library lists what’s there.");

  // Taken in the film by another file, and by an identical one an asset uses.
  fs::create_directories(film / "Library" / "Images");
  // The name is taken in the film by different bytes. The import must neither overwrite that file
  // nor treat it as its own copy, so the item lands beside it as "Logo 2.png".
  std::ofstream(film / "Library" / "Images" / "Logo.png") << "other bytes";
  int64_t before = store->revision();
  // The item is found without its extension and in lower case.
  JSONValue first = import("logo");
  EXPECT_EQ(first["editRevision"], before + 1);
  EXPECT_FALSE(first.contains("alreadyIn"));
  EXPECT_EQ(first["asset"]["name"], "Logo.png");
  EXPECT_EQ(first["asset"]["fromLibrary"], "Logo.png");
  EXPECT_EQ(first["asset"]["path"], (film / "Library" / "Images" / "Logo 2.png").string());

  // The base revision is far behind and the key is new, but neither is looked at, because an item
  // already in changes nothing.
  JSONValue again = import("Logo.png", JSONValue{{"baseEditRevision", 0}, {"idempotencyKey", "never-looked-at"}});
  EXPECT_EQ(again["alreadyIn"], true);
  EXPECT_EQ(again["asset"], first["asset"]);
  EXPECT_EQ(again["editRevision"], before + 1);
  EXPECT_EQ(filmCopies("Images"), (std::set<std::string>{"Logo.png", "Logo 2.png"}));

  // A path inside the library folder comes in as that item.
  JSONValue byPath = call("korvessan_import", JSONValue{{"path", (imagesFolder / "Logo.png").string()}});
  EXPECT_EQ(byPath["alreadyIn"], true);

  // Its film copy gone: the file comes back where it was, and nothing else changes.
  fs::remove(film / "Library" / "Images" / "Logo 2.png");
  // The library's file still has the contents the asset was made from, so the lost copy can be put
  // back under the same path and id. The film itself doesn't change, and its revision stays.
  JSONValue back = import("Logo");
  EXPECT_EQ(back["alreadyIn"], true);
  EXPECT_EQ(back["asset"]["id"], first["asset"]["id"]);
  EXPECT_EQ(store->revision(), before + 1);
  EXPECT_TRUE(fs::exists(film / "Library" / "Images" / "Logo 2.png"));
  MediaAsset restored = decode<MediaAsset>(back["asset"]);
  EXPECT_NO_THROW(MediaInspector::checkedURL(restored));  // it plays again, unchanged

  // Gone, and the library's file changed since: a copy of its own, a new asset.
  fs::remove(film / "Library" / "Images" / "Logo 2.png");
  // Another colour gives the library file other bytes, so it can no longer stand in for the lost
  // copy.
  picture("Logo.png", "green@0.5");
  JSONValue changed = import("Logo");
  EXPECT_FALSE(changed.contains("alreadyIn"));
  // "Logo 2.png" is gone from the disk, but the old asset still points to it. The new copy takes
  // the next name, so that the two assets don't share a file.
  EXPECT_EQ(changed["asset"]["path"], (film / "Library" / "Images" / "Logo 3.png").string());
  EXPECT_EQ(store->revision(), before + 2);
}

// Only a file that is one of a library's items comes in as that item: a
// video in the Sounds folder, or a sound in a folder below it, is footage,
// even when an item elsewhere has its name.
TEST_F(LibraryToolTest, AFileInALibraryFolderThatIsNoItemIsFootage) {
  // This sound is an item of the library. The copy made below it in "Old" has the same name and
  // the same bytes, so neither can be what decides that a file is an item.
  tone("Rain.wav", 1);
  fs::path video = soundsFolder / "top.mp4";
  auto made = subprocess::runProgram(
      {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=64x36:rate=24:duration=1", "-c:v", "libx264",
       "-pix_fmt", "yuv420p", video.string()},
      "");
  ASSERT_EQ(made.status, 0) << made.err;
  fs::create_directories(soundsFolder / "Old");
  fs::copy_file(soundsFolder / "Rain.wav", soundsFolder / "Old" / "Rain.wav");

  JSONValue footage = call("korvessan_import", JSONValue{{"path", video.string()}});
  EXPECT_EQ(footage["asset"]["path"], video.string());
  EXPECT_FALSE(footage["asset"].contains("fromLibrary"));
  // The path stays the one given: footage is used where it lies, while an item is answered with
  // the name it has in the library.
  JSONValue below = call("korvessan_import", JSONValue{{"path", (soundsFolder / "Old" / "Rain.wav").string()}});
  EXPECT_EQ(below["asset"]["path"], (soundsFolder / "Old" / "Rain.wav").string());
  EXPECT_FALSE(below["asset"].contains("fromLibrary"));
  // The item itself, by its path, is the library's.
  JSONValue item = call("korvessan_import", JSONValue{{"path", (soundsFolder / "Rain.wav").string()}});
  EXPECT_EQ(item["asset"]["fromLibrary"], "Rain.wav");
}

TEST_F(LibraryToolTest, ASongComesInWholeInOneRevision) {
  const char* files[] = {"Neon Drive.wav", "Neon Drive Drums.wav", "Neon Drive Bass.wav", "Neon Drive Keys.wav"};
  const char* parts[] = {"Full mix", "Drums", "Bass", "Keys"};
  for (int i = 0; i < 4; ++i) {
    // The tones run at 200, 300, 400 and 500 Hz, so no two parts have the same contents.
    tone(files[i], 0.5, 200 + 100 * i);
    inSong(files[i], "Neon Drive", parts[i]);
  }
  int64_t before = store->revision();
  // Naming one part brings in the whole song. The answer's asset is the part that was asked for,
  // and all four share a single new revision.
  JSONValue answer = import("Neon Drive Drums");
  EXPECT_EQ(answer["song"], "Neon Drive");
  EXPECT_EQ(answer["editRevision"], before + 1);
  EXPECT_FALSE(answer.contains("alreadyIn"));
  EXPECT_EQ(answer["asset"]["name"], "Neon Drive Drums");
  EXPECT_EQ(answer["asset"]["part"], "Drums");
  ASSERT_EQ(answer["parts"].size(), 4u);
  EXPECT_EQ(filmCopies("Sounds"), (std::set<std::string>(std::begin(files), std::end(files))));
  Project after = store->read();
  for (const auto& asset : after.assets) {
    SCOPED_TRACE(asset.name);
    EXPECT_EQ(asset.song, "Neon Drive");
    // An imported part is named after the song and the part, not after its file: "Neon Drive.wav"
    // comes in as "Neon Drive Full mix".
    EXPECT_EQ(asset.name, "Neon Drive " + asset.part.value_or("?"));
  }

  JSONValue again = import("Neon Drive");
  EXPECT_EQ(again["alreadyIn"], true);
  EXPECT_EQ(again["editRevision"], before + 1);
  EXPECT_EQ(again["parts"], answer["parts"]);
  EXPECT_EQ(again["asset"]["part"], "Full mix");  // no part asked: the lead

  // One part's copy gone: copied back to its path, no asset added, a new revision.
  fs::remove(after.assets[2].path);
  // Unlike a single item put back, a mended song is written as a new revision and isn't answered
  // as already in, even though the number of assets stays at four.
  JSONValue mended = import("Neon Drive");
  EXPECT_FALSE(mended.contains("alreadyIn"));
  EXPECT_EQ(mended["editRevision"], before + 2);
  EXPECT_EQ(store->read().assets.size(), 4u);
  EXPECT_TRUE(fs::exists(after.assets[2].path));
  EXPECT_NO_THROW(MediaInspector::checkedURL(store->read().assets[2]));  // the old asset plays again
}

TEST_F(LibraryToolTest, AStandAloneSoundMadeAPartIsRelabelledAndAFailedUpdateLeavesNoCopies) {
  tone("Glow.wav", 0.5);
  tone("Glow Drums.wav", 0.5, 300);
  // Glow comes in before it belongs to any song, so its asset has neither song nor part. The
  // library learns of them only afterwards.
  JSONValue alone = import("Glow");
  EXPECT_FALSE(alone["asset"].contains("song"));
  inSong("Glow.wav", "Glow", "Full mix");

  // Another song's key: refused, and the part this call copied is gone again.
  tone("Rain.wav", 0.5, 500);
  inSong("Rain.wav", "Rain", "Full mix");
  import("Rain", JSONValue{{ "idempotencyKey", "key-1" }});
  inSong("Glow Drums.wav", "Glow", "Drums");
  // The key was used for Rain, so using it for another song is a conflict. By then the Drums had
  // been copied, and that copy must go again; Glow and Rain came in through earlier calls and keep
  // theirs.
  EXPECT_EQ(failureOf([&] { import("Glow", JSONValue{{ "idempotencyKey", "key-1" }}); }), "idempotency_conflict");
  EXPECT_EQ(filmCopies("Sounds"), (std::set<std::string>{"Glow.wav", "Rain.wav"}));

  int64_t before = store->revision();
  // The same import without the key goes through. One revision both adds the Drums and gives the
  // earlier Glow asset its song and part.
  JSONValue relabelled = import("Glow Drums");
  EXPECT_EQ(relabelled["editRevision"], before + 1);
  Project after = store->read();
  // Glow, Rain and the new Drums: the sound that was already in is used again for its part, and
  // isn't added a second time.
  ASSERT_EQ(after.assets.size(), 3u);
  EXPECT_EQ(after.assets[0].song, "Glow");
  EXPECT_EQ(after.assets[0].part, "Full mix");
  EXPECT_EQ(after.assets[0].name, "Glow.wav");  // relabelled, not renamed
  EXPECT_EQ(relabelled["asset"]["name"], "Glow Drums");
}

}  // namespace
}  // namespace korvessan::testing
