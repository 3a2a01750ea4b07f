#include "app/rooms/films/StartFixtures.hpp"

#include "app/models/AppModel.hpp"
#include "app/models/OnboardingSession.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/snapshots/Fixtures.hpp"

namespace korvessan::StartFixtures {

namespace {

const char* const kFolder = "/Users/you/Movies/Korvessan/";

FilmSummary row(const std::string& id, const std::string& name, std::optional<std::string> duration,
                const std::string& status, bool busy, std::optional<std::string> waiting, bool locked,
                std::optional<FootageArt> art) {
  FilmSummary f;
  f.id = id;
  f.name = name;
  f.path = kFolder + name + ".korvessan";
  f.duration = std::move(duration);
  f.status = status;
  f.editorBusy = busy;
  f.waiting = std::move(waiting);
  f.locked = locked;
  f.art = art;
  return f;
}

// A desktop that answers nothing: the scenes never ask it.
class StillPlatform : public PlatformServices {
public:
  int alert(const AlertRequest& request) override { return int(request.buttons.size()) - 1; }
  std::vector<std::filesystem::path> choosePaths(const PanelRequest&) override { return {}; }
  void setClipboard(const std::string&) override {}
  void notify(const NotificationRequest&) override {}
  void keepAwake(bool) override {}
  void raiseMainWindow() override {}
  void addRecentDocument(const std::filesystem::path&) override {}
};

// The application model and the desktop it stands on, alive as long as the scene.
struct Preview : QObject {
  StillPlatform platform;
  AppModel app{platform, {"korvessan-app"}};
};

SceneBuilder filmsScreen(std::vector<FilmSummary> (*list)()) {
  return [list] {
    auto preview = std::make_shared<Preview>();
    preview->app.setPreviewFilms(list ? list() : std::vector<FilmSummary>{});
    SnapshotScene scene{QSizeF(1440, 900), QUrl("qrc:/Korvessan/rooms/films/FilmsView.qml"), {}, {}};
    scene.properties["app"] = QVariant::fromValue<QObject*>(&preview->app);
    scene.models.push_back(preview);
    return scene;
  };
}

SceneBuilder marks(double width, double height, const char* view) {
  return [=] {
    return SnapshotScene{QSizeF(width, height), QUrl(QString("qrc:/Korvessan/rooms/films/") + view), {}, {}};
  };
}

// The sample film in the cut room, its cut reframed to stand 9:16.
SnapshotScene tallCut() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  Project changed = *film->project();
  changed.sequences[0].width = 1080;
  changed.sequences[0].height = 1920;
  film->state().setProject(changed);
  film->playback().setDisplayed(changed);
  SnapshotScene scene{QSizeF(1440, 900), QUrl("qrc:/Korvessan/shell/ShellScene.qml"), {}, {}};
  scene.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  scene.models.push_back(film);
  return scene;
}

SnapshotScene filmWindow(std::shared_ptr<FilmModel> film) {
  SnapshotScene scene{QSizeF(1440, 900), QUrl("qrc:/Korvessan/shell/ShellScene.qml"), {}, {}};
  scene.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  scene.models.push_back(film);
  return scene;
}

// A new film's brief step, its draft already written.
SnapshotScene brief() {
  std::shared_ptr<FilmModel> film = newFilm();
  film->state().setBrief(Brief{});
  OnboardingSession& session = OnboardingSession::of(*film);
  session.setTitle("Launch film");
  session.setBrief(SampleFilm::briefValue());
  return filmWindow(film);
}

// The brief sheet over a 16:9 cut asked to stand 9:16.
SnapshotScene briefShape() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  Brief tall = film->brief();
  tall.shape = FilmShape::tall;
  film->state().setBrief(tall);
  film->state().setSheet(ActiveSheet::brief);
  return filmWindow(film);
}

// A new film with its brief saved and nothing brought in yet.
SnapshotScene footageDrop() {
  std::shared_ptr<FilmModel> film = newFilm();
  if (auto project = film->project()) {
    project->assets.clear();
    film->state().setProject(project);
    film->playback().setDisplayed(project);
  }
  film->state().setDailies(Dailies{});
  return filmWindow(film);
}

}  // namespace

std::vector<FilmSummary> films() {
  return {
      row("launch", "Launch film", "3:40", "Cut 3 · You're giving notes · Today 14:20", false, "2 notes waiting", false,
          FootageArt::dusk),
      row("night", "Night shift", "5:12", "Editor is cutting Cut 2 · 4 of 9 notes", true, std::nullopt, false,
          FootageArt::night),
      row("field", "Field notes", "2:58", "Cut 6 · Finishing · 3 of 5 done · Oct 12", false, std::nullopt, true,
          FootageArt::day),
      row("ridge", "Ridge test", "48 takes", "Dailies · 3 circled · No cuts yet · Oct 9", false, std::nullopt, false,
          FootageArt::hands),
  };
}

std::vector<FilmSummary> filmsWithoutPictures() {
  std::vector<FilmSummary> out{films().front()};
  for (auto [name, state] : std::initializer_list<std::pair<const char*, const char*>>{
           {"The last human discovery, ever", "Script · 279 rows"},
           {"Coded love", "New film · Write the brief"},
           {"Night walk", "Brief · No footage yet"}})
    out.push_back(
        row(name, name, std::nullopt, std::string(state) + " · Today 19:21", false, std::nullopt, false, std::nullopt));
  return out;
}

std::shared_ptr<FilmModel> newFilm() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::dailies);
  film->state().setCuts({});
  film->state().setNotes({});
  if (auto project = film->project()) {
    if (!project->sequences.empty()) project->sequences.front().clips.clear();
    film->state().setProject(project);
    film->playback().setDisplayed(project);
  }
  return film;
}

SceneFrames frames() {
  return {
      {"01-films-empty", filmsScreen(nullptr)},
      {"zz-chrome-mark", marks(1260, 240, "ChromeMarkRow.qml")},
      {"zz-chrome-mark-close", marks(1040, 520, "ChromeMarkClose.qml")},
      {"02-films", filmsScreen(&films)},
      {"02-films-no-picture", filmsScreen(&filmsWithoutPictures)},
      {"03-brief", &brief},
      {"03b-brief-shape", &briefShape},
      {"04-footage-drop", &footageDrop},
      {"17-tall-cut", &tallCut},
  };
}

}  // namespace korvessan::StartFixtures
