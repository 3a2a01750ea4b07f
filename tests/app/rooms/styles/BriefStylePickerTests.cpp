// The brief's style field and the newer-version offer, on a film and a
// styles folder in temp folders.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/styles/BriefStylePicker.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/styles/StyleLibrary.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// The offer needs a gap of more than one second between the folder's style and the film's copy.
// With the current style at 1000, a copy at 998 is offered the newer one and a copy at 999 is not.
TEST(BriefStyleNewer, MoreThanOneSecondNewerAndTheSameId) {
  Style current;
  current.id = "desk";
  current.updatedAt = 1000;
  Style copy = current;
  struct Case {
    const char* name;
    double copyAt;
    // The id of the film's copy, empty when it has none, and the id the brief is bound to. The
    // bound id has to match as well: the "other" row has the same two second gap and still gets no
    // offer.
    std::optional<std::string> copyID, bound;
    bool offers;
  };
  const Case cases[] = {
      {"two seconds newer", 998, "desk", "desk", true}, {"one second newer", 999, "desk", "desk", false},
      {"the same", 1000, "desk", "desk", false},        {"the choice changed, not saved", 998, "desk", "other", false},
      {"no copy", 998, std::nullopt, "desk", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stays empty for the row without a copy, which must give no offer.
    std::optional<Style> held;
    if (c.copyID) {
      held = copy;
      held->id = *c.copyID;
      held->updatedAt = c.copyAt;
    }
    EXPECT_EQ(BriefStyle::offersNewer(current, held, c.bound), c.offers);
  }
}

class BriefStylePickerTest : public FilmFixture {
protected:
  AppPlaces places;
  // Built from the folder above, so it has to be declared after it: members are initialised in the
  // order of their declaration.
  ScopedEnv styles{"KORVESSAN_STYLES_PATH", (places.root / "Styles").string()};
};

TEST_F(BriefStylePickerTest, TheFieldSaysWhatTheBriefHolds) {
  const fs::path library = places.root / "Styles";
  const Style desk = StyleLibrary::create("Desk Talk", std::string("Quick explainers."), std::nullopt, library);
  auto film = std::make_unique<FilmModel>(fs::path(this->folder()));
  BriefStylePickerModel picker;
  picker.setFilm(film.get());
  EXPECT_EQ(picker.title(), "None");
  EXPECT_EQ(picker.subtitle(), "Your house style, the brief and your notes.");
  EXPECT_FALSE(picker.hasCurrent());

  // An id that no style in the folder has is shown as the title itself, so the field never looks
  // like "None" while the brief holds a choice.
  picker.setStyle("gone-style");
  EXPECT_EQ(picker.title(), "gone-style");
  EXPECT_EQ(picker.subtitle(), "Not in your styles folder; the film keeps its copy.");

  picker.setStyle(QString::fromStdString(desk.id));
  EXPECT_EQ(picker.title(), "Desk Talk");
  EXPECT_EQ(picker.subtitle(), "Quick explainers.");
  EXPECT_EQ(picker.accessibleValue(), "Desk Talk. Quick explainers.");
  EXPECT_EQ(picker.newerLine(), "") << "the brief has no copy yet";

  // The film takes its copy; the folder's style then changes two seconds on.
  Brief brief;
  brief.style = desk.id;
  // Saving with the styles folder is what gives the film its copy, and the next line reads that
  // copy back for its time.
  store->brief().saveBrief(brief, library);
  const Style copy = *store->brief().style();
  // The file is edited directly so that the time can be set exactly. The stream is local to the
  // lambda and closed before the same file is opened for writing.
  JSONValue tokens = json::parse([&] {
    std::ifstream in(library / desk.id / "style.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }());
  // Two seconds is past the one second that still counts as unchanged.
  tokens["updatedAt"] = copy.updatedAt + 2;
  // The stream is a temporary that closes at the end of this statement, so the reload below reads
  // the whole file.
  std::ofstream(library / desk.id / "style.json") << json::dump(tokens);
  picker.reload();
  EXPECT_EQ(picker.newerLine(), "Desk Talk has changed since this film took it.");

  // Counted beforehand because saving the brief may have logged events too; taking the new version
  // must add exactly one.
  const int64_t before =
      std::stoll(sqliteShell(databasePath(), "SELECT COUNT(*) FROM events WHERE kind = 'brief.updated';"));
  picker.useNewVersion();
  EXPECT_EQ(picker.newerLine(), "");
  EXPECT_EQ(std::stoll(sqliteShell(databasePath(), "SELECT COUNT(*) FROM events WHERE kind = 'brief.updated';")),
            before + 1);
  EXPECT_NE(
      sqliteShell(databasePath(), "SELECT summary FROM events ORDER BY id DESC LIMIT 1;").find("Updated the style"),
      std::string::npos);
}

}  // namespace
}  // namespace korvessan
