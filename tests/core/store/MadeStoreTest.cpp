/*
 * Tries the records of made media, both as rows of a film's database and as JSON. The tests on a
 * film add an asset first, since saveMade refuses one the current film doesn't hold; it then
 * writes the row and a made.created event together, and madeRecord and madeRecords decode the
 * stored payload. Rows are read and altered through the sqlite shell, so what is stored is judged
 * apart from the code that reads it. The MadeRecordCoding tests need no film and work on records
 * in memory.
 */
#include "core/store/MadeStore.hpp"
#include "core/store/StoreTestSupport.hpp"

using namespace korvessan;
using namespace korvessan::testing;

namespace {

MediaAsset madeAsset(const std::string& id) {
  MediaAsset a;
  a.id = id;
  a.name = id + ".wav";
  a.path = "Made/" + id + ".wav";
  // 18000 units of 1/600 second, that is 30 seconds, the length music() gives its record.
  a.duration = MediaTime(30 * 600, 600);
  a.audio = {AudioStream(1, 0, "Main", 2, 48000, std::nullopt, {})};
  a.fileSize = 100;
  a.modifiedAt = 5;
  return a;
}

// Records are compared whole, so a test gets its expected value by calling this again with the
// same arguments. The file's name is the same whatever the asset.
MadeRecord music(const std::string& assetID, double createdAt, const std::string& asked = "Sparse felt piano") {
  MadeRecord r;
  r.assetID = assetID;
  r.kind = MadeKind::music;
  r.service = "openrouter";
  r.version = "google/lyria-3-clip";
  r.versionName = "Lyria 3 Clip";
  r.asked = asked;
  r.seconds = 30;
  r.spend = 0.04;
  r.estimate = 0.04;
  r.file = "Made/music-sparse-felt-piano-1a2b.wav";
  r.createdAt = createdAt;
  return r;
}

class MadeStoreTest : public FilmFixture {
protected:
  // Passes the film's revision as it stands, so assets can be added one after another.
  void addAsset(const std::string& id) {
    store->addAsset(madeAsset(id), false, std::nullopt, std::nullopt, store->revision(), "import-" + id);
  }
  std::string sql(const std::string& statement) { return sqliteShell(databasePath(), statement); }
};

TEST_F(MadeStoreTest, SavingTwiceKeepsOneRowAndAnnouncesBoth) {
  addAsset("a1");
  // Taken after the asset went in: adding it is a change of the film, saving a record is not.
  const int64_t revision = store->revision();
  store->made().saveMade(music("a1", 10, "first"));
  store->made().saveMade(music("a1", 12, "second"));

  // COUNT(*) beside plain columns gives a single line, whose values are those of the one row. The
  // second save replaced the payload and the time, and the time is kept as a real number, hence
  // 12.0.
  EXPECT_EQ(sql("SELECT COUNT(*), json_extract(payload, '$.asked'), created_at FROM made;"), "1|second|12.0\n");
  EXPECT_EQ(sql("SELECT kind, revision, summary FROM events WHERE kind = 'made.created' ORDER BY id;"),
            "made.created|" + std::to_string(revision) + "|Made music with Lyria 3 Clip\nmade.created|" +
                std::to_string(revision) + "|Made music with Lyria 3 Clip\n");
  EXPECT_EQ(store->revision(), revision);  // events only: the film is unchanged
  // The event's time is the saving's, not the record's.
  EXPECT_EQ(sql("SELECT COUNT(*) FROM events WHERE kind = 'made.created' AND created_at > 1000000;"), "2\n");
  // Sorted keys and plain slashes, as every reader of the table expects.
  std::string payload = sql("SELECT CAST(payload AS TEXT) FROM made;");
  EXPECT_NE(payload.find("\"file\":\"Made/music-sparse-felt-piano-1a2b.wav\""), std::string::npos) << payload;
  // Sorted by characters: "ask" comes before "ass", so asked precedes assetID.
  EXPECT_LT(payload.find("\"asked\""), payload.find("\"assetID\""));
  // Stored as bytes, which is why the queries here that change or print a payload cast it to text
  // first.
  EXPECT_EQ(sql("SELECT typeof(payload) FROM made;"), "blob\n");

  std::optional<MadeRecord> read = store->made().madeRecord("a1");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, music("a1", 12, "second"));
  EXPECT_FALSE(store->made().madeRecord("a2"));
}

TEST_F(MadeStoreTest, OnlyAnAssetOfTheCurrentFilmGetsARecord) {
  EXPECT_EQ(failure([&] { store->made().saveMade(music("a9", 1)); }).message(), "Asset a9 not found.");
  addAsset("a1");
  // An older revision held it; the film as it stands does not.
  store->restore(0, store->revision(), "back", false);
  // Revision 0 is from before a1 was added, so the restored film is without it, and the refusal
  // reads as for an asset that was never there.
  KorvessanError refused = failure([&] { store->made().saveMade(music("a1", 1)); });
  EXPECT_EQ(refused.code(), "asset_not_found");
  EXPECT_EQ(refused.message(), "Asset a1 not found.");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM made;"), "0\n");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM events WHERE kind = 'made.created';"), "0\n");
}

TEST_F(MadeStoreTest, RowAndEventStandOrFallTogether) {
  addAsset("a1");
  // A trigger makes the event's insert fail after the row's went in.
  store->database().write([](Database& db) {
    // It fires for made.created alone, so other events still go in. ABORT undoes just the failing
    // statement; the row, inserted by an earlier one, goes away only if both share a transaction
    // that is rolled back.
    db.execute(
        "CREATE TRIGGER refuse_made AFTER INSERT ON events WHEN NEW.kind = 'made.created' BEGIN SELECT "
        "RAISE(ABORT, 'no'); END");
  });
  EXPECT_THROW(store->made().saveMade(music("a1", 1)), KorvessanError);
  EXPECT_EQ(sql("SELECT COUNT(*) FROM made;"), "0\n");
  // A number that is not finite never reaches the table.
  sql("DROP TRIGGER refuse_made;");
  MadeRecord bad = music("a1", 1);
  // JSON has no way to write infinity. The trigger is dropped by now, so the refusal comes from
  // the value itself.
  bad.spend = INFINITY;
  EXPECT_THROW(store->made().saveMade(bad), KorvessanError);
  EXPECT_EQ(sql("SELECT COUNT(*) FROM made;"), "0\n");
}

TEST_F(MadeStoreTest, RecordsComeOldestFirstAndABadPayloadFailsTheList) {
  addAsset("a1");
  addAsset("a2");
  EXPECT_TRUE(store->made().madeRecords().empty());
  store->made().saveMade(music("a1", 10));
  // Saved second but created first, 5 against 10, so the order of saving can't pass for the order
  // by createdAt.
  store->made().saveMade(music("a2", 5));
  std::vector<MadeRecord> records = store->made().madeRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].assetID, "a2");
  EXPECT_EQ(records[1].assetID, "a1");

  // An unknown key is ignored; a payload without "references" is no record.
  sql("UPDATE made SET payload = CAST(json_set(CAST(payload AS TEXT), '$.later', 1) AS BLOB) WHERE asset_id = 'a2';");
  EXPECT_EQ(store->made().madeRecords().size(), 2u);
  sql("UPDATE made SET payload = CAST(json_remove(CAST(payload AS TEXT), '$.references') AS BLOB) WHERE asset_id = "
      "'a1';");
  // One bad payload fails the whole list instead of being left out of it, while reading a2 by
  // itself still works.
  EXPECT_THROW(store->made().madeRecords(), KorvessanError);
  EXPECT_THROW(store->made().madeRecord("a1"), KorvessanError);
  EXPECT_TRUE(store->made().madeRecord("a2"));
}

TEST_F(MadeStoreTest, MadeFolderIsOnlyNamed) {
  EXPECT_EQ(store->made().madeDirectory(), store->url() / "Made");
  // Asking for the folder's path must not make the folder.
  EXPECT_FALSE(std::filesystem::exists(store->made().madeDirectory()));
}

TEST(MadeRecordCoding, OptionalFieldsAndChecks) {
  MadeRecord bare = music("a1", 3);
  bare.seconds.reset();
  JSONValue encoded = encode(bare);
  // An unset field is left out, not written as null. References are the exception: an empty list
  // is still written, since decoding fails without the key.
  for (const char* key : {"seconds", "noteID", "turnoverID", "from", "first", "last", "factor", "sharpenedFrom", "way",
                          "jobID", "check", "otherChecks"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(encoded.contains(key));
  }
  EXPECT_EQ(encoded["references"], JSONValue::array());
  EXPECT_EQ(decode<MadeRecord>(encoded), bare);

  // Sets every field that the bare record left out, so that one lost on the way through JSON shows
  // in the comparison.
  MadeRecord full = music("a1", 3);
  full.kind = MadeKind::extension;
  full.noteID = "n1";
  full.turnoverID = "t1";
  full.from = MadeFrom("take-1", 2.5, 4.0, std::string("tail"));
  full.first = MadeFrame("take-1", 4.0);
  // A frame of a still has no time, and its JSON then holds the asset alone.
  full.last = MadeFrame("still-1");
  full.references = {"still-1", "take-2"};
  full.factor = 4;
  full.sharpenedFrom = "1280 \u00d7 720";
  full.way = 2;
  full.jobID = "job-1";
  MadeCheck clean;
  clean.version = "openai/gpt-6-luna-decisions";
  clean.frames = {MadeCheck::Frame{0, MadeCheck::Verdict::clean, 0.9}};
  clean.answers["look1"] = Decisions::Answer{"clean", {{"clean", 0.9}}, 0.9};
  clean.checkedAt = 1700000000;
  MadeCheck minor = clean;
  minor.verdict = MadeCheck::Verdict::minor;
  minor.version = "typesafe/jev-1.14";
  full.check = clean;
  full.otherChecks = std::vector<MadeCheck>{minor};
  JSONValue all = encode(full);
  EXPECT_EQ(all["kind"], "extension");
  EXPECT_EQ(all["from"], JSONValue::parse(R"({"assetID":"take-1","end":4.0,"side":"tail","start":2.5})"));
  EXPECT_EQ(all["last"], JSONValue::parse(R"({"assetID":"still-1"})"));
  MadeRecord back = decode<MadeRecord>(all);
  EXPECT_EQ(back, full);
  // Equal records must hash alike, or a hashed container would miss one that it holds.
  EXPECT_EQ(std::hash<MadeRecord>{}(back), std::hash<MadeRecord>{}(full));
  // Changed deep inside, in a check within a list, to show that equality reaches that far.
  back.otherChecks->front().verdict = MadeCheck::Verdict::broken;
  EXPECT_NE(back, full);

  // One wrong value per row: names of kinds that differ in case or don't exist, a number given as
  // text, null where a value is required, a fraction for a whole number, and checks that aren't
  // objects.
  struct Case {
    const char* change;
    JSONValue value;
  } refused[] = {
      {"kind", "Music"}, {"kind", "video"},  {"spend", "0.04"},      {"references", nullptr},
      {"factor", 1.5},   {"check", "clean"}, {"createdAt", nullptr}, {"otherChecks", JSONValue::array({1})},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.change);
    // Starts from a good record each time, so the one changed key is what gets refused.
    JSONValue v = encode(full);
    v[c.change] = c.value;
    EXPECT_THROW(decode<MadeRecord>(v), KorvessanError);
  }
}

// The first two services have names of their own. Others get each word capitalised and the rest in
// lower case, so "LOCAL" becomes "Local"; as the match is exact, it doesn't count as this
// computer.
TEST(MadeRecordCoding, ServiceNames) {
  struct Case {
    const char* service;
    const char* name;
    bool local;
  } cases[] = {{"openrouter", "OpenRouter", false},
               {"local", "This computer", true},
               {"fal ai", "Fal Ai", false},
               {"LOCAL", "Local", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.service);
    MadeRecord r = music("a1", 1);
    r.service = c.service;
    EXPECT_EQ(r.serviceName(), c.name);
    EXPECT_EQ(r.isLocal(), c.local);
  }
}

// The words aren't the enumerators' names: shot reads "new shot" and upscale "sharpened". The
// maker is given by versionName, not by version.
TEST(MadeRecordCoding, SummariesNameTheKindInWords) {
  struct Case {
    MadeKind kind;
    const char* summary;
  } cases[] = {{MadeKind::music, "Made music with Veo"},
               {MadeKind::shot, "Made new shot with Veo"},
               {MadeKind::soundEffect, "Made sound effect with Veo"},
               {MadeKind::upscale, "Made sharpened with Veo"}};
  for (const auto& c : cases) {
    MadeRecord r = music("a1", 1);
    r.kind = c.kind;
    r.versionName = "Veo";
    EXPECT_EQ(MadeStore::summary(r), c.summary);
  }
}

}  // namespace
