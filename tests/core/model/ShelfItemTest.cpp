// Library items as values: their summaries, their JSON, songs in parts with
// their texts, and reading song and part names from file names.

#include "core/model/LibraryFolders.hpp"
#include "core/model/ShelfItem.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

using Kind = ShelfItem::Kind;

// Without a measurement the item counts as not listened to yet, which is different from having an
// empty Measured: the first adds those words to the summary, the second leaves the bare kind.
ShelfItem item(std::string file, Kind kind, std::optional<ShelfItem::Measured> measured = std::nullopt) {
  ShelfItem i(std::move(file), kind, std::nullopt, std::nullopt, 0);
  i.measured = std::move(measured);
  return i;
}

// Puts a measured music file into a song. An empty song name or no part name makes a file that
// belongs to no song.
ShelfItem part(std::string file, std::string song, std::optional<std::string> partName, double seconds = 120) {
  ShelfItem::Measured m;
  m.seconds = seconds;
  ShelfItem i = item(std::move(file), Kind::music, m);
  i.song = std::move(song);
  i.part = std::move(partName);
  return i;
}

TEST(ShelfItem, SummariesShowWhatWasMeasured) {
  // Runs fill on a fresh Measured and returns it, so that each row can set its members inside a
  // single expression.
  auto measured = [](auto fill) {
    ShelfItem::Measured m;
    fill(m);
    return m;
  };
  // From ten seconds on a length is rounded to whole seconds and shown as minutes, without hours:
  // 59.5 gives 1:00 and 3725 gives 62:05. Below ten it has one decimal, and that form is picked
  // before rounding, so 9.96 reads 10.0 s and not 0:10. A length too large to show, such as 1e300,
  // is left out.
  struct Case {
    const char* what;
    ShelfItem item;
    std::string summary;
  } cases[] = {
      {"an unmeasured image", item("a.png", Kind::image), "Image"},
      {"unmeasured music", item("a.wav", Kind::music), "Music, not listened to yet"},
      {"an unmeasured effect", item("a.wav", Kind::effect), "Sound effect, not listened to yet"},
      {"measured, nothing known", item("a.wav", Kind::effect, ShelfItem::Measured{}), "Sound effect"},
      {"ten seconds", item("a.wav", Kind::music, measured([](auto& m) { m.seconds = 10; })), "Music · 0:10"},
      {"62 minutes", item("a.wav", Kind::music, measured([](auto& m) { m.seconds = 3725; })), "Music · 62:05"},
      {"almost a minute", item("a.wav", Kind::music, measured([](auto& m) { m.seconds = 59.5; })), "Music · 1:00"},
      {"under ten seconds", item("a.wav", Kind::effect, measured([](auto& m) { m.seconds = 9.96; })),
       "Sound effect · 10.0 s"},
      {"an effect with its sounds", item("a.wav", Kind::effect, measured([](auto& m) {
                                           // Tempo, key and vocals are set on purpose: for an
                                           // effect they must not show, and the list of sounds
                                           // does.
                                           m.seconds = 4.2;
                                           m.sounds = std::vector<std::string>{"whoosh", "hit"};
                                           m.tempo = 90;
                                           m.key = "C";
                                           m.vocals = true;
                                         })),
       "Sound effect · 4.2 s · whoosh, hit"},
      {"music in full", item("a.wav", Kind::music, measured([](auto& m) {
                               // 119.5 is rounded to 120 BPM, and loudness is not shown. Vocals
                               // set to false still say something, "no vocals", whereas a steady
                               // beat is taken as normal and just its absence is mentioned.
                               m.seconds = 120;
                               m.tempo = 119.5;
                               m.key = "A minor";
                               m.instruments = std::vector<std::string>{"drums", "bass"};
                               m.vocals = false;
                               m.loudness = -14;
                             })),
       "Music · 2:00 · 120 BPM · A minor · drums, bass · no vocals"},
      {"no steady beat", item("a.wav", Kind::music, measured([](auto& m) { m.steady = false; })),
       "Music · no steady beat"},
      {"steady left out", item("a.wav", Kind::music, measured([](auto& m) { m.steady = true; })), "Music"},
      {"an image in full", item("a.png", Kind::image, measured([](auto& m) {
                                  m.width = 640;
                                  m.height = 480;
                                  m.transparent = true;
                                  m.words = "Logo";
                                })),
       "Image · 640 × 480 with transparency · reads “Logo”"},
      {"an image without its height", item("a.png", Kind::image, measured([](auto& m) {
                                             // A width without a height gives no size, and empty
                                             // words give no "reads" part, so the bare kind is
                                             // left.
                                             m.width = 640;
                                             m.words = "";
                                           })),
       "Image"},
      {"a length that can't be told", item("a.wav", Kind::music, measured([](auto& m) { m.seconds = 1e300; })),
       "Music"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.item.summary(), c.summary);
  }
}

TEST(ShelfItem, JSONReadsNullAsAbsentAndRefusesWrongTypes) {
  // Mixes what has to be tolerated: null for an option, keys nobody knows at both levels, and an
  // empty song name.
  JSONValue stored = JSONValue::parse(R"({"file": "Take 4.final.wav", "kind": "music", "note": null, "what": 1,
      "fileSize": 10, "modifiedAt": 2, "addedAt": 3, "song": "", "measured": {"levels": [0.1, 1], "extra": true}})");
  ShelfItem read = decode<ShelfItem>(stored);
  // Just the last extension goes; the dot inside the name stays.
  EXPECT_EQ(read.name(), "Take 4.final");
  EXPECT_FALSE(read.note);
  // An empty song name does not make a part. Further down, with a song and a part name both set,
  // it does.
  EXPECT_FALSE(read.isPart());
  EXPECT_EQ(read.measured->levels, (std::vector<float>{0.1f, 1.0f}));
  JSONValue written = encode(read);
  EXPECT_FALSE(written.contains("note"));
  EXPECT_FALSE(written.contains("what"));
  // 0.1f widened to double is about 0.10000000149. The writer has to give the short decimal that
  // reads back as the same float, or saved levels would grow stray digits.
  EXPECT_EQ(written["measured"]["levels"][0].get<double>(), 0.1);  // the float as it was written
  read.part = "Drums";
  read.song = "Night Drive";
  EXPECT_TRUE(read.isPart());

  // Each row is spoiled in one place and otherwise complete, so the throw comes from the thing it
  // is named after. The last grid has beats, bars and beatsPerBar but lacks changes.
  struct Case {
    const char* what;
    const char* json;
  } cases[] = {
      {"no addedAt", R"({"file": "a.wav", "kind": "music", "fileSize": 1, "modifiedAt": 1})"},
      {"a kind of its own", R"({"file": "a.wav", "kind": "video", "fileSize": 1, "modifiedAt": 1, "addedAt": 1})"},
      {"a kind in capitals", R"({"file": "a.wav", "kind": "Music", "fileSize": 1, "modifiedAt": 1, "addedAt": 1})"},
      {"a fraction of a byte", R"({"file": "a.wav", "kind": "music", "fileSize": 1.5, "modifiedAt": 1, "addedAt": 1})"},
      {"text for a length",
       R"({"file": "a.wav", "kind": "music", "fileSize": 1, "modifiedAt": 1, "addedAt": 1, "measured": {"seconds": "2"}})"},
      {"a grid without changes", R"({"file": "a.wav", "kind": "music", "fileSize": 1, "modifiedAt": 1, "addedAt": 1,
          "measured": {"grid": {"beats": [], "bars": [], "beatsPerBar": 4}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(decode<ShelfItem>(JSONValue::parse(c.json)), KorvessanError);
  }
}

TEST(Song, PartsAreRankedAndNamedForTheEditor) {
  // The parts are listed out of order on purpose. The file with an empty song name and the one
  // added below without any must both stay out of the songs.
  std::vector<ShelfItem> items = {part("v.wav", "Night Drive", "Vocals"), part("m.wav", "Night Drive", "Full mix"),
                                  part("k.wav", "Night Drive", "Keys"),   part("d.wav", "Night Drive", "Drums"),
                                  part("g.wav", "Night Drive", "Guitar"), part("o.wav", "night drive", "Drums"),
                                  part("loose.wav", "", std::nullopt)};
  items.push_back(item("alone.wav", Kind::music));
  auto songs = MediaLibrary::songs(items);
  ASSERT_EQ(songs.size(), 2u);  // names are exact: "night drive" is a song of its own
  // The order of the two songs is not taken for granted, so the wanted one is picked by name.
  const Song& song = songs[0].name == "Night Drive" ? songs[0] : songs[1];
  std::vector<std::string> order;
  for (const auto& p : song.parts) order.push_back(*p.part);
  // The full mix leads, then Drums and Vocals. Guitar comes before Keys although the input has
  // them the other way round.
  EXPECT_EQ(order, (std::vector<std::string>{"Full mix", "Drums", "Vocals", "Guitar", "Keys"}));
  EXPECT_EQ(song.partsText(), "full mix and 4 stems: Drums, Vocals, Guitar, Keys");
  // Ranks go by the exact name: "drums" in small letters gets the same rank as no name at all,
  // behind Vocals at 5.
  EXPECT_EQ(Stems::rank(std::string("drums")), 6);
  EXPECT_EQ(Stems::rank(std::nullopt), 6);
  EXPECT_EQ(Stems::rank(std::string("Vocals")), 5);

  // Without a full mix the text starts with the count, and one stem is singular. A full mix by
  // itself still says "0 stems".
  Song lone{"Solo", {part("d.wav", "Solo", "Drums")}};
  EXPECT_EQ(lone.partsText(), "1 stem: Drums");
  Song mix{"Mix", {part("m.wav", "Mix", "Full mix")}};
  EXPECT_EQ(mix.partsText(), "full mix and 0 stems");

  Song drive{
      "Night Drive",
      {part("Night Drive.wav", "Night Drive", "Full mix"), part("Night Drive Drums.wav", "Night Drive", "Drums")}};
  // A part is found by its name, by song and part together, or by file name. Case and the white
  // space around the name do not matter.
  for (const char* name : {"drums", " Night Drive Drums\t", "night drive drums.wav", "NIGHT DRIVE DRUMS"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(drive.part(name)->file, "Night Drive Drums.wav");
  }
  EXPECT_EQ(drive.part("full mix")->file, "Night Drive.wav");
  // The song's name alone finds the full mix, whose file is named after the song with no part
  // added.
  EXPECT_EQ(drive.part("night drive")->file, "Night Drive.wav");
  EXPECT_FALSE(drive.part("bass"));

  // The parts text goes in after the key when the lead has one, else after the tempo.
  drive.parts[0].measured->tempo = 120;
  drive.parts[0].measured->key = "A minor";
  drive.parts[0].measured->vocals = false;
  EXPECT_EQ(drive.summary(), "Music · 2:00 · 120 BPM · A minor · full mix and 1 stem: Drums · no vocals");
  drive.parts[0].measured->key.reset();
  EXPECT_EQ(drive.summary(), "Music · 2:00 · 120 BPM · full mix and 1 stem: Drums · no vocals");
  // Drums keeps its measurement, yet the song now reads as not listened to: the lead alone
  // decides. This has to come after the changes above, which reach into that measurement.
  drive.parts[0].measured.reset();
  EXPECT_EQ(drive.summary(), "Music, not listened to yet · full mix and 1 stem: Drums");
  // The lead has no note, so the one on the second part is used for the song.
  drive.parts[1].note = "loud";
  EXPECT_EQ(drive.note(), "loud");
  EXPECT_FALSE(drive.source());
  EXPECT_EQ(Song::nameOf("Night Drive", "Drums"), "Night Drive Drums");
}

TEST(Stems, NamesAreCleanedAndRead) {
  // Underscores become spaces, and dashes, commas and empty brackets left at the end are dropped.
  // A run of dashes in the middle shrinks to one, so that it can still divide title and artist.
  EXPECT_EQ(Stems::clean("Night_Drive -- () ,"), "Night Drive");
  EXPECT_EQ(Stems::clean("Night Drive - - Velvet"), "Night Drive - Velvet");
  EXPECT_EQ(Stems::clean("Night Drive [ ]"), "Night Drive");
  // Each reading is the song and then the part. An instrument counts at the end or in brackets, so
  // "Bass Drop" remains a title, but "Full Mix" is taken at the front as well. The word STEMS is
  // dropped, "vox" is read as Vocals, and other brackets such as [Live] stay with the song. A bare
  // "Bass" is a part with an empty song name.
  struct Case {
    const char* name;
    Stems::Reading reading;
  } cases[] = {
      {"Sunny Day Drums", {"Sunny Day", "Drums"}},
      {"Sunny Day (Full Mix)", {"Sunny Day", "Full mix"}},
      {"Night Drive STEMS Bass", {"Night Drive", "Bass"}},
      {"Bass Drop", {"Bass Drop", std::nullopt}},
      {"Bass", {"", "Bass"}},
      {"Night Drive (Drums) [Live]", {"Night Drive [Live]", "Drums"}},
      {"Full Mix Night Drive", {"Night Drive", "Full mix"}},
      {"Don't Stop_vox", {"Don't Stop", "Vocals"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Stems::read(c.name), c.reading);
  }
  // The four values are the short title, the long title with its brackets, the artist and the
  // source. The part and the word STEMS are cut off first, or they would end up in the artist.
  EXPECT_EQ(Stems::title("ES_Night Drive (Instrumental) - Velvet Ferns STEMS VOCALS"),
            (Stems::Title{"Night Drive", "Night Drive (Instrumental)", "Velvet Ferns", "Epidemic Sound"}));
  // XY_ is not a known prefix, so it gives no source and stays in the title, with its underscore
  // turned into a space.
  EXPECT_EQ(Stems::title("XY_Night Drive"),
            (Stems::Title{"XY Night Drive", "XY Night Drive", std::nullopt, std::nullopt}));
  EXPECT_EQ(Stems::title("ES_Night Drive Drums"),
            (Stems::Title{"Night Drive", "Night Drive", std::nullopt, "Epidemic Sound"}));
  EXPECT_EQ(Stems::title("Night Drive - Velvet Ferns Bass").artist, "Velvet Ferns");
}

// A loose music file of a length.
ShelfItem loose(std::string file, double seconds, Kind kind = Kind::music) {
  // song is left unset, which makes the file open to grouping; an empty song name would shut it
  // out.
  ShelfItem::Measured m;
  m.seconds = seconds;
  return item(std::move(file), kind, m);
}

// Turns each find into "song / part" under its file name, so that whole results can be compared
// and read in a failure. The source is dropped here; tests that need it call Stems::found
// themselves.
std::map<std::string, std::string> grouped(const std::vector<ShelfItem>& items) {
  std::map<std::string, std::string> out;
  for (const auto& [file, found] : Stems::found(items)) out[file] = found.song + " / " + found.part;
  return out;
}

TEST(Stems, LooseStemsOfOneLengthBecomeSongs) {
  // Files make a song when their names share a title and their lengths agree: 119.9 is 0.2 s from
  // the median 120.1 and joins, 120.4 is 0.3 s away and does not. It takes at least two files. An
  // effect of 20 s is too short to be a stem, one of 45 s is not.
  struct Case {
    const char* what;
    // The order of the items must not matter: of two drum stems, "Drum.wav" wins over "Drums.wav"
    // because the dot sorts before the s, although it is listed last.
    std::vector<ShelfItem> items;
    // Holds the files that were grouped and no others, so a file wrongly taken in fails as surely
    // as one left out. "Midnight Drums" shows a name that could be a drum stem becoming the full
    // mix, as two other files build on it. When two songs share a short title, the long titles
    // keep (Live) and (Demo) apart.
    std::map<std::string, std::string> songs;
  } cases[] = {
      {"a full mix and two stems",
       {loose("Night Drive.wav", 119.9), loose("Night Drive Drums.wav", 120.0), loose("Night Drive Bass.wav", 120.1)},
       {{"Night Drive.wav", "Night Drive / Full mix"},
        {"Night Drive Drums.wav", "Night Drive / Drums"},
        {"Night Drive Bass.wav", "Night Drive / Bass"}}},
      {"vocals 0.3 s from the median stay loose",
       {loose("Night Drive.wav", 119.9), loose("Night Drive Drums.wav", 120.0), loose("Night Drive Bass.wav", 120.1),
        loose("Night Drive Vocals.wav", 120.4)},
       {{"Night Drive.wav", "Night Drive / Full mix"},
        {"Night Drive Drums.wav", "Night Drive / Drums"},
        {"Night Drive Bass.wav", "Night Drive / Bass"}}},
      {"a short effect is no candidate",
       {loose("Night Drive.wav", 20), loose("Night Drive Perc.wav", 20, Kind::effect)},
       {}},
      {"a long effect is",
       {loose("Night Drive.wav", 45), loose("Night Drive Perc.wav", 45, Kind::effect)},
       {{"Night Drive.wav", "Night Drive / Full mix"}, {"Night Drive Perc.wav", "Night Drive / Drums"}}},
      {"one stem alone", {loose("Night Drive Drums.wav", 120)}, {}},
      {"two drum stems: the first by name",
       {loose("Night Drive.wav", 120), loose("Night Drive Drums.wav", 120), loose("Night Drive Drum.wav", 120)},
       {{"Night Drive.wav", "Night Drive / Full mix"}, {"Night Drive Drum.wav", "Night Drive / Drums"}}},
      {"a lone stem that is another song's full mix",
       {loose("Midnight Drums.wav", 90), loose("Midnight Drums Bass.wav", 90), loose("Midnight Drums Vocals.wav", 90)},
       {{"Midnight Drums.wav", "Midnight Drums / Full mix"},
        {"Midnight Drums Bass.wav", "Midnight Drums / Bass"},
        {"Midnight Drums Vocals.wav", "Midnight Drums / Vocals"}}},
      {"two songs with one short title",
       {loose("Night Drive (Live) Drums.wav", 100), loose("Night Drive (Live) Bass.wav", 100),
        loose("Night Drive (Demo) Drums.wav", 80), loose("Night Drive (Demo) Bass.wav", 80)},
       {{"Night Drive (Live) Drums.wav", "Night Drive (Live) / Drums"},
        {"Night Drive (Live) Bass.wav", "Night Drive (Live) / Bass"},
        {"Night Drive (Demo) Drums.wav", "Night Drive (Demo) / Drums"},
        {"Night Drive (Demo) Bass.wav", "Night Drive (Demo) / Bass"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(grouped(c.items), c.songs);
  }
}

TEST(Stems, LooseFilesJoinTheSongsThereAreAndNamesStayFree) {
  // The song has a full mix and drums, both 120 s long. Keys, 0.2 s longer, joins it under its
  // existing name, while the second drums file stays loose.
  std::vector<ShelfItem> items = {part("Night Drive.wav", "Night Drive", "Full mix", 120),
                                  part("Night Drive Drums.wav", "Night Drive", "Drums", 120),
                                  loose("Night Drive Keys.wav", 120.2), loose("Night Drive Drums 2.wav", 120)};
  ShelfItem out = loose("Night Drive Bass.wav", 120);
  // An empty name differs from an unset one: it records that the file was taken out, so its
  // fitting name and length must not bring it back in.
  out.song = "";  // taken out of songs: never grouped
  items.push_back(out);
  EXPECT_EQ(grouped(items), (std::map<std::string, std::string>{{"Night Drive Keys.wav", "Night Drive / Keys"}}));

  // Every choice taken: the long title and one more than the songs there are.
  std::vector<ShelfItem> taken;
  // Five songs of 60 s, which take the plain title and the variants with a letter.
  for (const char* name : {"Rain", "Rain A", "Rain B", "Rain C", "Rain D"})
    taken.push_back(part(std::string(name) + ".wav", name, "Full mix", 60));
  // At 30 s these two do not fit the 60 s song called Rain, so they need a song and a free name of
  // their own.
  taken.push_back(loose("Rain Drums.wav", 30));
  taken.push_back(loose("Rain Bass.wav", 30));
  auto found = Stems::found(taken);
  // Five songs exist, so the number is 5 + 1 = 6.
  EXPECT_EQ(found.at("Rain Drums.wav").song, "Rain 6");
  EXPECT_FALSE(found.at("Rain Drums.wav").source);

  auto library =
      Stems::found({loose("ES_Glow - Velvet Ferns Drums.wav", 50), loose("ES_Glow - Velvet Ferns Bass.wav", 50)});
  // Compares the whole find, source included: the library known from the ES_ prefix and the artist
  // from the file name are joined into one text, while the song keeps the bare title.
  EXPECT_EQ(library.at("ES_Glow - Velvet Ferns Bass.wav"),
            (Stems::Found{"Glow", "Bass", "Epidemic Sound, by Velvet Ferns"}));
}

}  // namespace
}  // namespace korvessan
