// The graphics tools on a real film over a stand-in maker: which note a
// graphic answers, what the maker is asked, how its result reads back to the
// agent, and the examples answer over a real examples folder.

#include "../runtime/FilmFixture.hpp"

#include "core/directing/NoteFields.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/NotesStore.hpp"
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/graphics/GraphicTools.hpp"

#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// Answers what it is given and keeps what it was asked.
class StandInMaker final : public GraphicMaking {
public:
  struct Asked {
    std::string name;
    std::optional<std::string> noteID;
    bool checkOnly = false;
    fs::path cacheDirectory;
  };

  // Records the call before answering, and changes a copy, so result stays as the test set it over
  // many calls. The note id is put on the graphic to let a test see in the answer which note the
  // tool picked. A check drops the movie.
  GraphicResult make(ProjectStore&, const std::string& name, const std::optional<std::string>& noteID, bool checkOnly,
                     const fs::path& cacheDirectory) override {
    asked.push_back({name, noteID, checkOnly, cacheDirectory});
    GraphicResult made = result;
    made.graphic.noteID = noteID;
    if (checkOnly) made.movie.reset();
    return made;
  }
  std::vector<GraphicExample> examples() override { return listed; }
  // Takes an exact name or title, and the folder is built from the name either way: "Lower third"
  // leads to root / "lower-third".
  std::pair<GraphicExample, fs::path> example(const std::string& nameOrTitle) override {
    for (const GraphicExample& e : listed)
      if (e.name == nameOrTitle || e.title == nameOrTitle) return {e, root / e.name};
    throw KorvessanError("example_not_found", "There's no example called " + nameOrTitle + ".");
  }
  std::vector<std::string> files(const fs::path& folder) override {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
    // The directory iterator promises no order, so the names are sorted to make the answer
    // comparable: fonts/a.otf before index.html.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Set by the test before it calls a tool. root holds one folder for each example whose sources
  // are read, named as the example is.
  GraphicResult result;
  std::vector<GraphicExample> listed;
  fs::path root;
  std::vector<Asked> asked;
};

class GraphicTool : public FilmFixture {
protected:
  void SetUp() override {
    // Must come first, since runtime is dereferenced two lines below.
    FilmFixture::SetUp();
    // Shared, so the test can still set results and read asked after the tools have been given the
    // maker.
    maker = std::make_shared<StandInMaker>();
    tools = std::make_unique<GraphicTools>(*runtime, maker);
  }

  // A note of the director's, then its fields as the test sets them.
  std::string note(const std::function<void(ReviewComment&)>& change = nullptr) {
    NoteFields written;
    // Written is the state in which a note can be answered; drafts and dropped notes are refused,
    // so a test wanting one of those changes it afterwards.
    written.noteState = NoteState::written;
    const std::string id = store->notes()
                               .addComment("Bigger title.", "Director", std::nullopt, store->revision(), std::nullopt,
                                           std::nullopt, std::nullopt, std::nullopt, written)
                               .id;
    // Runs as a second change to the stored note, so whatever the test sets here, such as the
    // number, replaces what addComment gave it.
    if (change)
      store->notes().modifyNote(id, "note.changed", "Changed", [&](ReviewComment& c, Database&) { change(c); });
    return id;
  }

  // A result with the movie, asset and revision filled in and no problems. Tests start from it and
  // clear or replace the part they are about; the note id is left unset.
  static GraphicResult rendered() {
    GraphicResult r;
    r.graphic.name = "lower-third";
    r.graphic.folder = "/film/Editor/Graphics/lower-third";
    r.graphic.duration = 4;
    r.graphic.words = {GraphicWord("name", "Name", "Ada", 20), GraphicWord("role", "Role", "Engineer", std::nullopt)};
    // The director's word replaces the graphic's own for the same key: role was "Engineer" and is
    // answered as "Director".
    r.graphic.directorWords = {{"role", "Director"}};
    r.graphic.assetID = "asset-g";
    // Sums to 33.5 over three frames, 11.1666…, which the answer gives as 11.2.
    r.frameMilliseconds = {10, 11, 12.5};
    r.stills = {{"0%", 0, "/s/0.png"}, {"50%", 2, "/s/50.png"}, {"100%", 4, "/s/100.png"}};
    GraphicRender movie;
    movie.path = "/film/Renders/Graphics/lower-third.mov";
    movie.width = 1920;
    movie.height = 1080;
    // 30000/1001 is 29.97003 frames a second, kept as a fraction so that no rounding is stored.
    movie.frameRate = FrameRate(30000, 1001);
    movie.frames = 120;
    r.movie = movie;
    r.cached = true;
    r.editRevision = 3;
    r.picture = "Checked against the cut at 0:02.";
    return r;
  }

  std::shared_ptr<StandInMaker> maker;
  std::unique_ptr<GraphicTools> tools;
};

TEST_F(GraphicTool, ANoteIsItsNumberItsIdOrUnasked) {
  const std::string seven = note([](ReviewComment& c) { c.number = 7; });
  const std::string twelve = note([](ReviewComment& c) { c.number = 12; });
  const std::string draft = note([](ReviewComment& c) {
    c.number = 3;
    c.noteState = NoteState::draft;
  });
  const std::string dropped = note([](ReviewComment& c) {
    c.number = 4;
    c.noteState = NoteState::dropped;
  });
  // A note from outside can't be answered while it is in the inbox. It has no number either, so
  // the case below asks for it by id.
  const std::string inbox = note([](ReviewComment& c) {
    c.number = std::nullopt;
    c.authorRole = "outside";
    c.outsideState = "inbox";
  });
  // Once accepted, an outside note is answered like the director's own, by id or by number.
  const std::string accepted = note([](ReviewComment& c) {
    c.number = 9;
    c.authorRole = "outside";
    c.outsideState = "accepted";
  });
  // Only the first note of a number is looked at, even when a later one could be answered.
  note([](ReviewComment& c) {
    c.number = 5;
    c.noteState = NoteState::draft;
  });
  note([](ReviewComment& c) { c.number = 5; });

  // With no failure text the call must succeed, and an empty picked then means unasked. A number
  // is cut to a whole one, so 7.9 finds note 7, and a plus sign is allowed. "12abc" isn't read as
  // 12 but as an unknown id. Twenty nines are past any 64-bit count and are refused as a missing
  // note rather than wrapping round to some other number.
  struct Case {
    JSONValue note;
    std::optional<std::string> picked;
    std::string failure;  // the message, when it fails
  } cases[] = {
      {"UNASKED", std::nullopt, ""},
      {"Unasked", std::nullopt, ""},
      {"7", seven, ""},
      {7, seven, ""},
      {7.9, seven, ""},
      {"+7", seven, ""},
      {"12", twelve, ""},
      {"12abc", std::nullopt, "There's no note 12abc you can answer."},
      {twelve, twelve, ""},
      {accepted, accepted, ""},
      {9, accepted, ""},
      {"+8", std::nullopt, "There's no note +8 you can answer."},
      {99, std::nullopt, "There's no note 99 you can answer."},
      {"99999999999999999999", std::nullopt, "There's no note 99999999999999999999 you can answer."},
      {draft, std::nullopt, "There's no note " + draft + " you can answer."},
      {3, std::nullopt, "There's no note 3 you can answer."},
      {dropped, std::nullopt, "There's no note " + dropped + " you can answer."},
      {inbox, std::nullopt, "There's no note " + inbox + " you can answer."},
      {5, std::nullopt, "There's no note 5 you can answer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(json::dump(c.note));
    std::string message;
    std::optional<std::string> picked;
    // failureOf gives the error's code, or an empty string when nothing was thrown, so one call
    // serves both branches.
    const std::string code = failureOf([&] { picked = tools->graphicNote(c.note); }, &message);
    if (c.failure.empty()) {
      EXPECT_EQ(code, "");
      EXPECT_EQ(picked, c.picked);
    } else {
      EXPECT_EQ(code, "note_not_found");
      EXPECT_EQ(message, c.failure);
    }
  }
  // Values that are neither text nor number get a different code: they can't name a note at all,
  // whereas note_not_found means a well-formed note that can't be answered.
  for (const JSONValue& wrong : {JSONValue(), JSONValue(true), JSONValue::array({7}), JSONValue::object()}) {
    SCOPED_TRACE(json::dump(wrong));
    std::string message;
    EXPECT_EQ(failureOf([&] { tools->graphicNote(wrong); }, &message), "invalid_arguments");
    EXPECT_EQ(message, "note is a note id or number, or \"unasked\".");
  }
}

TEST_F(GraphicTool, TheMakerIsAskedForTheNamedGraphicAndItsStillsAreTheImages) {
  maker->result = rendered();
  const std::string seven = note([](ReviewComment& c) { c.number = 7; });
  // Only the JSON value true turns checking on. "true" and 1 count as false, so those calls ask
  // for a full render.
  struct Case {
    JSONValue check;
    bool checkOnly;
  } cases[] = {{JSONValue(), false}, {false, false}, {"true", false}, {1, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(json::dump(c.check));
    JSONValue arguments{{"name", "lower-third"}, {"note", 7}};
    // The null case stands for an argument that is left out, not for one sent as null.
    if (!c.check.is_null()) arguments["check"] = c.check;
    const std::optional<ToolResponse> answer = tools->invoke("korvessan_graphic", arguments);
    ASSERT_TRUE(answer);
    // Has to stop the test when it fails, because back() on an empty vector is undefined.
    ASSERT_FALSE(maker->asked.empty());
    EXPECT_EQ(maker->asked.back().name, "lower-third");
    // The call gives the number 7 and the maker receives the note's id, so the lookup is done in
    // the tool.
    EXPECT_EQ(maker->asked.back().noteID, seven);
    EXPECT_EQ(maker->asked.back().checkOnly, c.checkOnly);
    EXPECT_EQ(maker->asked.back().cacheDirectory, runtime->cacheDirectory());
    EXPECT_EQ(answer->imagePaths, (std::vector<std::string>{"/s/0.png", "/s/50.png", "/s/100.png"}));
    EXPECT_TRUE(answer->audioPaths.empty());
    EXPECT_EQ(answer->value["note"], seven);
    // The movie key is there either way; after a check it is null, because the maker gave none.
    EXPECT_EQ(answer->value["movie"].is_null(), c.checkOnly);
  }
  // Forgets the good calls, so that the empty list at the end speaks for the refused ones alone.
  maker->asked.clear();

  // Bad names and notes stop before the maker is asked anything.
  struct Refused {
    JSONValue arguments;
    std::string code, message;
  } refused[] = {
      {{{"note", "unasked"}}, "invalid_arguments", "name must be a nonempty string."},
      {{{"name", ""}, {"note", "unasked"}}, "invalid_arguments", "name must be a nonempty string."},
      {{{"name", 3}, {"note", "unasked"}}, "invalid_arguments", "name must be a nonempty string."},
      {{{"name", "title"}}, "invalid_arguments", "note is a note id or number, or \"unasked\"."},
      {{{"name", "title"}, {"note", 8}}, "note_not_found", "There's no note 8 you can answer."},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(json::dump(r.arguments));
    std::string message;
    // The case with a name but no note shows that a note can't be left out: a graphic nobody asked
    // for has to say "unasked".
    EXPECT_EQ(failureOf([&] { tools->invoke("korvessan_graphic", r.arguments); }, &message), r.code);
    EXPECT_EQ(message, r.message);
  }
  EXPECT_TRUE(maker->asked.empty());
  // A name the group doesn't have, here with an s too many, gives an empty optional instead of an
  // error.
  EXPECT_FALSE(tools->invoke("korvessan_graphics", JSONValue::object()));
}

TEST_F(GraphicTool, ARenderedGraphicReadsBackWithItsWordsTimesAndMovie) {
  GraphicResult r = rendered();
  r.graphic.noteID = "feedback-1";
  const JSONValue answer = GraphicTools::graphicJSON(r);
  EXPECT_EQ(answer["name"], "lower-third");
  EXPECT_EQ(answer["folder"], "/film/Editor/Graphics/lower-third");
  EXPECT_EQ(answer["duration"], 4);
  EXPECT_EQ(answer["note"], "feedback-1");
  // setByDirector is true just for role, the key found in the director's words. A word without a
  // limit has a null max.
  EXPECT_EQ(answer["words"],
            JSONValue::parse(R"([{"key":"name","label":"Name","text":"Ada","max":20,"setByDirector":false},
                                 {"key":"role","label":"Role","text":"Director","max":null,"setByDirector":true}])"));
  // The slowest frame is given as it is, while the average is rounded to one decimal.
  EXPECT_EQ(answer["frameTimes"], JSONValue::parse(R"({"milliseconds":[10,11,12.5],"slowest":12.5,"average":11.2})"));
  EXPECT_EQ(answer["stills"][1], JSONValue::parse(R"({"at":"50%","time":2,"path":"/s/50.png"})"));
  EXPECT_EQ(answer["problems"], JSONValue::array());
  EXPECT_EQ(answer["consoleErrors"], JSONValue::array());
  EXPECT_EQ(answer["picture"], "Checked against the cut at 0:02.");
  const JSONValue& movie = answer["movie"];
  EXPECT_EQ(movie["path"], "/film/Renders/Graphics/lower-third.mov");
  EXPECT_EQ(movie["cached"], true);
  EXPECT_EQ(movie["frames"], 120);
  EXPECT_EQ(movie["width"], 1920);
  EXPECT_EQ(movie["height"], 1080);
  // The fraction has no exact decimal form, so it is compared within a small margin.
  EXPECT_NEAR(movie["frameRate"].get<double>(), 29.97003, 1e-5);
  EXPECT_EQ(movie["codec"], "ProRes 4444 with alpha");
  EXPECT_EQ(answer["assetID"], "asset-g");
  EXPECT_EQ(answer["editRevision"], 3);
  EXPECT_EQ(answer["next"],
            "No problems. Look at the stills, then place it with korvessan_edit placeGraphic (graphic: "
            "\"lower-third\").");
  EXPECT_NO_THROW(json::dump(answer));
}

TEST_F(GraphicTool, ProblemsChecksAndFrameTimesChooseTheAnswer) {
  // change alters a fresh rendered result and expect looks at the JSON made from it, so a new rule
  // needs just one more entry.
  struct Case {
    std::string what;
    std::function<void(GraphicResult&)> change;
    std::function<void(const JSONValue&)> expect;
  } cases[] = {
      {"a problem wins over a rendered movie",
       [](GraphicResult& r) {
         // One problem names a word and the other a moment. The answer carries word or at when it
         // is set and leaves the other key out.
         r.problems = {{"too_long", "Name is over 20 characters.", "name", std::nullopt},
                       {"contrast", "Low contrast.", std::nullopt, "50%"}};
       },
       [](const JSONValue& a) {
         EXPECT_EQ(a["next"],
                   "Fix every problem, run korvessan_graphic again and look at the stills before placing it.");
         EXPECT_EQ(a["problems"], JSONValue::parse(R"([{"code":"too_long","message":"Name is over 20 characters.",
           "word":"name"},{"code":"contrast","message":"Low contrast.","at":"50%"}])"));
         // Problems change the advice in next but hide nothing: the asset is still listed because
         // there is a movie.
         EXPECT_TRUE(a.contains("assetID"));
       }},
      {"checked only", [](GraphicResult& r) { r.movie.reset(); },
       [](const JSONValue& a) {
         // The movie key stays, as null, while the asset and revision keys are gone. A check can
         // so be told from a render that has no asset, where those keys are present and null.
         EXPECT_TRUE(a["movie"].is_null());
         EXPECT_TRUE(a.contains("movie"));
         EXPECT_FALSE(a.contains("assetID"));
         EXPECT_FALSE(a.contains("editRevision"));
         EXPECT_EQ(a["next"],
                   "No problems. Run korvessan_graphic without check to render it, then place it with korvessan_edit "
                   "placeGraphic.");
       }},
      {"a movie without an asset or revision",
       [](GraphicResult& r) {
         // With the movie still there, the cleared values must come back as null keys, unlike
         // after a check.
         r.graphic.assetID.reset();
         r.editRevision.reset();
       },
       [](const JSONValue& a) {
         EXPECT_TRUE(a.contains("assetID"));
         EXPECT_TRUE(a["assetID"].is_null());
         EXPECT_TRUE(a["editRevision"].is_null());
       }},
      {"no frames", [](GraphicResult& r) { r.frameMilliseconds.clear(); },
       [](const JSONValue& a) {
         // No frames gives 0 for both figures, so the average must not be divided by a count of
         // zero.
         EXPECT_EQ(a["frameTimes"], JSONValue::parse(R"({"milliseconds":[],"slowest":0,"average":0})"));
       }},
      {"1 and 2 average 1.5",
       [](GraphicResult& r) {
         // 3 over 2 is 1.5 and needs no rounding. The next case does: 0.25 is held exactly in
         // binary, so it is a true half, which rounds to 0.3 here and would give 0.2 if halves
         // went to the even digit.
         r.frameMilliseconds = {1, 2};
       },
       [](const JSONValue& a) { EXPECT_EQ(a["frameTimes"]["average"], 1.5); }},
      {"a half rounds away from zero", [](GraphicResult& r) { r.frameMilliseconds = {0.25}; },
       [](const JSONValue& a) { EXPECT_EQ(a["frameTimes"]["average"], 0.3); }},
      {"an unasked graphic", [](GraphicResult& r) { r.graphic.noteID.reset(); },
       [](const JSONValue& a) { EXPECT_EQ(a["note"], "unasked"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew each time, so one case's change can't reach the next.
    GraphicResult r = rendered();
    c.change(r);
    c.expect(GraphicTools::graphicJSON(r));
  }
}

TEST_F(GraphicTool, ExamplesListWithTheFilmsStyleAndOneGivesItsSources) {
  maker->root = folder / "runtime" / "examples";
  // The first example has no libraries set, which the list must show as an empty array and not as
  // null.
  maker->listed = {{"title-card", "Title card", "A big title.", std::nullopt},
                   {"lower-third", "Lower third", "A name and a role.", std::vector<std::string>{"anime"}}};
  // title-card gets no folder, and the list still names it: sources are read when a single example
  // is asked for.
  fs::create_directories(maker->root / "lower-third" / "fonts");
  std::ofstream(maker->root / "lower-third" / "index.html") << "<script>korvessan.graphic({})</script>\n";
  // Seven bytes, the last three of which aren't valid UTF-8. The file must still be listed, with
  // an empty source, since JSON text can't carry such bytes. Binary mode and the explicit length
  // keep them as written.
  std::ofstream(maker->root / "lower-third" / "fonts" / "a.otf", std::ios::binary)
      << std::string("OTTO\xff\xfe\x80", 7);

  // An empty name asks for the whole list, and must give the same answer as no name, which is
  // compared further down.
  const JSONValue listed = tools->invoke("korvessan_graphic_examples", {{"name", ""}})->value;
  EXPECT_EQ(listed["examples"], JSONValue::parse(R"([
    {"name":"title-card","title":"Title card","summary":"A big title.","libraries":[]},
    {"name":"lower-third","title":"Lower third","summary":"A name and a role.","libraries":["anime"]}])"));
  EXPECT_EQ(listed["fromStyle"], JSONValue::array());
  EXPECT_EQ(listed["folder"], (film / "Editor" / "Graphics").string());
  EXPECT_EQ(listed["libraries"], JSONValue::parse(R"j(["korvessan:lib/anime.js","korvessan:lib/d3.js",
    "korvessan:lib/three.js","korvessan:lib/lottie.js","korvessan:lib/three.module.js (ES module)"])j"));
  // Only the beginning is compared, so the rest of the contract can be reworded without touching
  // this test.
  EXPECT_TRUE(listed["contract"].get<std::string>().starts_with("index.html calls korvessan.graphic({ duration (s)"));
  EXPECT_EQ(listed["fonts"],
            "Archivo (bundled, font-family 'Archivo', weights 100–900, widths 62–125%), system fonts, and font files "
            "in the graphic's folder.");
  EXPECT_EQ(tools->invoke("korvessan_graphic_examples", JSONValue::object())->value, listed);

  // Asked for by title and answered with the name. copyTo ends in a placeholder in angle brackets
  // that stands for the new graphic's own folder.
  const ToolResponse one = *tools->invoke("korvessan_graphic_examples", {{"name", "Lower third"}});
  EXPECT_EQ(one.value, JSONValue({{"name", "lower-third"},
                                  {"title", "Lower third"},
                                  {"summary", "A name and a role."},
                                  {"files", JSONValue::parse(R"([{"path":"fonts/a.otf","source":""},
                                     {"path":"index.html","source":"<script>korvessan.graphic({})</script>\n"}])")},
                                  {"copyTo", (film / "Editor" / "Graphics" / "<name>").string()}}));
  EXPECT_TRUE(one.imagePaths.empty());
  // The maker's error comes through the tool with its code unchanged.
  EXPECT_EQ(failureOf([&] { tools->invoke("korvessan_graphic_examples", {{"name", "Map"}}); }), "example_not_found");

  // The film's own copy of its style names the graphics it keeps.
  const fs::path styles = folder / "Styles";
  // The style has to be complete on disk before saveBrief, which is given this folder to find it
  // in.
  fs::create_directories(styles / "bold" / "graphics" / "name-tag");
  std::ofstream(styles / "bold" / "style.json") << R"({"name": "Bold", "summary": "Loud."})";
  std::ofstream(styles / "bold" / "graphics" / "name-tag" / "index.html") << "<p></p>\n";
  Brief brief = store->brief().brief();
  // "bold" is the style's folder; the "Bold" in the answer comes from its style.json.
  brief.style = "bold";
  store->brief().saveBrief(brief, styles);
  // The path leads into the film's Style folder, not to the styles folder the brief was saved
  // with.
  const JSONValue styled = tools->invoke("korvessan_graphic_examples", JSONValue::object())->value;
  EXPECT_EQ(
      styled["fromStyle"],
      JSONValue::array(
          {{{"name", "name-tag"}, {"style", "Bold"}, {"path", (film / "Style" / "graphics" / "name-tag").string()}}}));
}

TEST_F(GraphicTool, TheRealMakerAndRuntimeAnswerBothTools) {
  // Number 1 is the one note in this film, so 2 below can't be found.
  note([](ReviewComment& c) { c.number = 1; });
  std::string message;
  EXPECT_EQ(failureOf(
                [&] {
                  // "unasked" gets past the note step, so the failure comes from the maker, which
                  // finds no such graphic on disk.
                  runtime->invoke("korvessan_graphic", {{"name", "title"}, {"note", "unasked"}});
                },
                &message),
            "graphic_not_found");
  EXPECT_EQ(message, "Write the graphic to " + (store->url() / "Editor" / "Graphics" / "title").string() +
                         "/index.html first. korvessan_graphic_examples has a starting point.");
  EXPECT_EQ(failureOf([&] {
              // The note is good here, so it is the capital letter in the name that is refused,
              // and with another code than a missing graphic.
              runtime->invoke("korvessan_graphic", {{"name", "Title"}, {"note", 1}, {"check", true}});
            }),
            "invalid_name");
  const JSONValue list = runtime->invoke("korvessan_graphic_examples", JSONValue::object()).value;
  // Counts the examples that come with the runtime, so adding or removing one means changing this
  // number.
  ASSERT_EQ(list["examples"].size(), 12u);
  EXPECT_EQ(list["examples"][0]["name"], "title-card");
  const JSONValue one = runtime->invoke("korvessan_graphic_examples", {{"name", "Lower third"}}).value;
  EXPECT_EQ(one["name"], "lower-third");
  ASSERT_EQ(one["files"].size(), 1u);
  EXPECT_EQ(one["files"][0]["path"], "index.html");
  EXPECT_NE(one["files"][0]["source"].get<std::string>().find("korvessan.graphic("), std::string::npos);
  EXPECT_EQ(failureOf([&] {
              runtime->invoke("korvessan_graphic_examples", {{"name", "nothing"}});
            }),
            "example_not_found");
  // The note is resolved before the maker is reached.
  EXPECT_EQ(failureOf([&] {
              // Neither the note nor the graphic exists, so getting the note's error and not
              // graphic_not_found is what proves the order.
              runtime->invoke("korvessan_graphic", {{"name", "title"}, {"note", 2}});
            }),
            "note_not_found");
}

// Needs no film: the definitions are static, so this is a plain test without the fixture.
TEST(GraphicDefinitions, TheCatalogListsExamplesFirstWithTheirArguments) {
  const auto& list = ToolCatalog::graphicsDefinitions();
  // Stops the test on a wrong size, since the entries are read by index below.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "korvessan_graphic_examples");
  EXPECT_TRUE(list[0].readOnly);
  EXPECT_EQ(list[1].name, "korvessan_graphic");
  EXPECT_FALSE(list[1].readOnly);
  EXPECT_TRUE(list[1].description.ends_with("check: true checks and makes stills without rendering the movie."));
  const ToolDefinition* graphic = ToolCatalog::find("korvessan_graphic");
  ASSERT_NE(graphic, nullptr);
  const JSONValue& schema = graphic->inputSchema;
  // check isn't required, in line with the tool, which takes a missing check as false.
  EXPECT_EQ(schema["required"], JSONValue::parse(R"(["name","note"])"));
  EXPECT_EQ(schema["additionalProperties"], false);
  // The schema admits text and whole numbers. The tool is looser when called directly, as with 7.9
  // above.
  EXPECT_EQ(schema["properties"]["note"]["anyOf"],
            JSONValue::array({ToolCatalog::string(), ToolCatalog::signedInteger()}));
  EXPECT_EQ(schema["properties"]["note"]["description"],
            "The note this graphic answers: its id or number, or \"unasked\" with latitude free.");
  EXPECT_EQ(schema["properties"]["check"]["type"], "boolean");
  EXPECT_TRUE(schema["properties"].contains("projectPath"));
  const ToolDefinition* examples = ToolCatalog::find("korvessan_graphic_examples");
  ASSERT_NE(examples, nullptr);
  // An empty array, not a missing key: the name may be left out, and the tool then gives the list.
  EXPECT_EQ(examples->inputSchema["required"], JSONValue::array());
  EXPECT_EQ(examples->inputSchema["properties"]["name"]["description"],
            "An example's name or title, such as title-card or Lower third.");
}

}  // namespace
}  // namespace korvessan::testing
