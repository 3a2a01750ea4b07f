/*
 * Builds the scenes that show a film's beginnings, from the empty films screen to a finished
 * assembly, and lists them by name in frames(). A builder makes a film or a preview app, writes
 * the wanted state straight into it and returns a scene. Scene properties hold plain pointers, so
 * the owner also goes into the scene's models to stay alive as long as it does. The assembly
 * scenes stack: the question and the finished cut both start from assembling(). A changed project
 * goes to the film's state and to its playback, so the two agree.
 */
#include "app/rooms/films/StartFixtures.hpp"

#include "app/fixtures/Fixtures.hpp"
#include "app/kit/KitClock.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/FilmWriting.hpp"
#include "app/models/NotesUI.hpp"
#include "app/models/OnboardingSession.hpp"
#include "app/models/PlatformServices.hpp"

#include <chrono>
#include <set>

namespace korvessan::StartFixtures {

namespace {

// Ends in a slash because row() joins the name straight on, giving
// "/Users/you/Movies/Korvessan/Launch film.korvessan".
const char* const kFolder = "/Users/you/Movies/Korvessan/";

// Duration and status are free text shown as given, so a film without a cut can put "48 takes"
// where a length would stand. An unset art leaves the row without a picture.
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
  // Answers with the last button: 1 for two buttons, and -1 for a request with none.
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
  // Declared before the app, which is built on it: members are destroyed in reverse order, so the
  // platform outlives the app.
  StillPlatform platform;
  AppModel app{platform, {"korvessan-app"}};
};

// The list function is called when the scene is built, not when frames() is. A null function
// stands for an empty library.
SceneBuilder filmsScreen(std::vector<FilmSummary> (*list)()) {
  return [list] {
    auto preview = std::make_shared<Preview>();
    preview->app.setPreviewFilms(list ? list() : std::vector<FilmSummary>{});
    SnapshotScene scene{QSizeF(1440, 900), QUrl("qrc:/Korvessan/rooms/films/FilmsView.qml"), {}, {}};
    scene.properties["app"] = QVariant::fromValue<QObject*>(&preview->app);
    // The app property is a bare pointer into this object, so the scene must own it too.
    scene.models.push_back(preview);
    return scene;
  };
}

// Only the pointer to the view's name is captured, so it has to outlive the builder, as a string
// literal does.
SceneBuilder marks(double width, double height, const char* view) {
  return [=] {
    return SnapshotScene{QSizeF(width, height), QUrl(QString("qrc:/Korvessan/rooms/films/") + view), {}, {}};
  };
}

// The sample film in the cut room, its cut reframed to stand 9:16.
SnapshotScene tallCut() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  // Edits a copy and sets it back whole. The film must have a project with at least one sequence.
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
  // QML gets the bare pointer while the scene's models share ownership, so the film lives on after
  // the builder returns.
  scene.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  scene.models.push_back(film);
  return scene;
}

// A new film's brief step, its draft already written.
SnapshotScene brief() {
  std::shared_ptr<FilmModel> film = newFilm();
  // The film's own brief is blanked first; the title and the sample's text then go in through the
  // session, as a draft.
  film->state().setBrief(Brief{});
  OnboardingSession& session = OnboardingSession::of(*film);
  session.setTitle("Launch film");
  session.setBrief(SampleFilm::briefValue());
  return filmWindow(film);
}

// A new film's brief with a title much longer than its column.
SnapshotScene briefLongTitle() {
  std::shared_ptr<FilmModel> film = newFilm();
  film->state().setBrief(Brief{});
  OnboardingSession& session = OnboardingSession::of(*film);
  session.setTitle("The harbour launch film for the spring campaign, the long version with every interview");
  session.setBrief(SampleFilm::briefValue());
  return filmWindow(film);
}

// The brief sheet over a 16:9 cut asked to stand 9:16.
SnapshotScene briefShape() {
  std::shared_ptr<FilmModel> film = SampleFilm::make(Room::cut);
  // Only the brief turns tall. The sequence keeps its size, unlike in tallCut, and that mismatch
  // is what the sheet is shown over.
  Brief tall = film->brief();
  tall.shape = FilmShape::tall;
  film->state().setBrief(tall);
  film->state().setSheet(ActiveSheet::brief);
  return filmWindow(film);
}

// A new film with its brief saved and nothing brought in yet.
SnapshotScene footageDrop() {
  std::shared_ptr<FilmModel> film = newFilm();
  // newFilm() already took out cuts, notes and clips but left the assets, so these go here, and
  // the dailies below. The brief is left as the sample has it.
  if (auto project = film->project()) {
    project->assets.clear();
    film->state().setProject(project);
    film->playback().setDisplayed(project);
  }
  film->state().setDailies(Dailies{});
  return filmWindow(film);
}

// The kit's clock, which a drawing pins, so a scene's "so far" and "ago"
// read the same in every run; in seconds since 1970, as the store keeps the
// times of jobs, turnovers, events, questions and notes.
double now() {
  return KitClock::unixNow();
}

// Dividing as doubles keeps fractions, so 45 at a timescale of 30 is 1.5 seconds. A timescale of
// zero or less gives 0 rather than a division by zero.
double lengthOf(const MediaTime& t) {
  return t.timescale > 0 ? double(t.value) / double(t.timescale) : 0;
}

// Start and end are seconds on the timeline. Each row starts where the one before it ends, so the
// first four fill 86 seconds and all of them 241, which is 4:01.
struct AssemblyRow {
  const char* take;
  double start, end;
};

// The assembly in cut order: the first four are there while it is cut, the
// last three come with the finished cut (4:01 in all).
const AssemblyRow kAssembly[] = {{"take-1a-t5", 0, 20},   {"take-1b-t2", 20, 34},  {"take-2a-t2", 34, 70},
                                 {"take-2b-t2", 70, 86},  {"take-3a-t1", 86, 131}, {"take-4a-t3", 131, 197},
                                 {"take-5a-t1", 197, 241}};

std::vector<Clip> assemblyClips(size_t count) {
  std::vector<Clip> clips;
  // A count beyond the table simply yields the whole table.
  for (size_t i = 0; i < count && i < std::size(kAssembly); ++i) {
    const AssemblyRow& row = kAssembly[i];
    // The clip sits at its row's start and its source begins 2 seconds in. For take-1b-t2, placed
    // at 20, the range is made from 2 and 16, as the row lasts 14 seconds.
    clips.emplace_back(std::string("clip-") + row.take, std::string(row.take), row.take, ClipKind::video, 0,
                       MediaTime::fromSeconds(row.start), MediaRange::fromSeconds(2, 2 + row.end - row.start), 1.0);
  }
  return clips;
}

// Replaces the clips of the first sequence and leaves the rest of the project alone. The film must
// already have a project with a sequence in it.
void setClips(FilmModel& film, std::vector<Clip> clips) {
  Project project = *film.project();
  project.sequences.front().clips = std::move(clips);
  film.state().setProject(project);
  film.playback().setDisplayed(project);
}

SnapshotScene dailiesScene(std::unique_ptr<FilmModel> film) {
  DailiesPreview preview;
  preview.art = DailiesFixtures::art();
  return DailiesFixtures::scene(std::move(film), preview);
}

}  // namespace

// Shows a shoot partly logged. Project and dailies are edited as copies and set only near the end,
// once assets, takes and transcripts fit together; the order of the steps between matters, as
// later ones read what earlier ones removed.
std::unique_ptr<FilmModel> logging() {
  std::unique_ptr<FilmModel> film = DailiesFixtures::film();
  film->layers().setOnboardingDismissed(false);
  Project project = *film->project();
  Dailies dailies = film->dailies();

  for (auto& scene : dailies.scenes) scene.locked = false;
  for (auto& scene : dailies.scenes)
    if (scene.number == 5) {
      scene.title = "Launch day?";
      break;
    }

  // The asset loses its audio and the take gets the matching flag, so both tell the same story.
  for (auto& asset : project.assets)
    if (asset.id == "take-4b-t1") asset.audio.clear();
  if (auto found = dailies.takes.find("take-4b-t1"); found != dailies.takes.end()) found->second.flags = {"No audio"};

  // The footage keeps its total length with one file fewer.
  if (project.assets.size() >= 2) {
    // Read before the last asset is dropped, then added to its neighbour: lengths of 30 and 12
    // seconds leave one asset of 42. Two assets are needed, one to drop and one to take the time.
    const double last = lengthOf(project.assets.back().duration);
    project.assets.pop_back();
    MediaAsset& now = project.assets.back();
    now.duration = MediaTime::fromSeconds(lengthOf(now.duration) + last);
  }

  MediaAsset unreadable("clip-r3d", "CLIP0031.R3D", "/Volumes/Shoot SSD/CLIP0031.R3D", MediaTime(), {}, {}, 0, 0);
  // Goes in at index 17, or at the end of a shorter list. It follows the merge above, which could
  // otherwise drop this clip as the last asset.
  project.assets.insert(project.assets.begin() + std::min<std::ptrdiff_t>(17, std::ptrdiff_t(project.assets.size())),
                        unreadable);
  TakeInfo unread("clip-r3d");
  unread.flags = {"Unreadable"};
  dailies.takes["clip-r3d"] = unread;

  // What the editor hasn't logged yet: scene 5, the unsorted clips, and filler
  // from the end up to 83 in all. A set, so an id met twice counts once.
  std::set<std::string> waiting;
  for (const auto& asset : project.assets) {
    auto take = dailies.takes.find(asset.id);
    // An asset with no take entry can still wait by its "unsorted-" id; the end check keeps the
    // missing take from being read.
    if ((take != dailies.takes.end() && take->second.sceneID == "scene-5") || asset.id.starts_with("unsorted-"))
      waiting.insert(asset.id);
  }
  // Filler is added only while the set holds 82 ids or fewer, so it stops at 83. With 20 ids found
  // above, up to 63 are added; if there were already 83, none would be.
  for (auto asset = project.assets.rbegin(); asset != project.assets.rend(); ++asset)
    if (asset->id.starts_with("take-filler") && waiting.size() <= 82) waiting.insert(asset->id);
  // Removing the take is what makes a clip unlogged; its asset stays in the project.
  for (const auto& id : waiting) dailies.takes.erase(id);

  std::set<std::string> present;
  for (const auto& asset : project.assets) present.insert(asset.id);
  // Clears takes whose asset is gone, such as that of the asset merged away above. It needs the
  // final asset list, so it comes after the insertion.
  std::erase_if(dailies.takes, [&](const auto& entry) { return !present.contains(entry.first); });

  std::vector<SourceTranscript> transcripts;
  for (auto& t : DailiesFixtures::transcripts())
    if (t.assetID != "take-2a-t3") transcripts.push_back(std::move(t));
  for (const auto& asset : project.assets) {
    // Filler transcripts stop once the list holds 96. They go only to filler that still has a
    // take, which is why the waiting takes are erased first.
    if (transcripts.size() > 95) break;
    if (asset.id.starts_with("take-filler") && dailies.takes.contains(asset.id))
      transcripts.push_back(DailiesFixtures::transcript(asset.id, {{0, "(room tone)"}}));
  }

  // Assigning flags replaces the old ones. Looking the take up first avoids bringing back an entry
  // that was removed above.
  if (auto found = dailies.takes.find("take-1a-t5"); found != dailies.takes.end()) found->second.flags = {"Traffic"};
  if (auto found = dailies.takes.find("take-3a-t2"); found != dailies.takes.end()) found->second.flags = {"Wind"};

  // One reading of the clock serves the job, the status and the event, so their ages agree: the
  // job's earlier time is 20 seconds back and the event 9 minutes 30.
  const double at = now();
  film->state().setProject(project);
  film->playback().setDisplayed(project);
  film->state().setDailies(dailies);
  film->state().setTranscripts(transcripts);
  film->state().setJobs({JobRecord("job-transcribe", "transcription", 0, 1, "running", "Transcribing", 0.7,
                                   std::nullopt, std::nullopt, at - 20, at, std::nullopt)});
  film->state().setEditorStatus(decode<EditorStatus>(
      {{"phase", "Logging"},
       {"detail", "Five scenes so far, from the dialogue and the light. Rename or merge them in Dailies."},
       {"progress", 0.61},
       {"updatedAt", at}}));
  std::vector<ProjectEvent> events;
  // The event is added only if it decodes; otherwise the film is given an empty list.
  if (auto event = decode<ProjectEvent>({{"id", 1},
                                         {"kind", "dailies.updated"},
                                         {"revision", 0},
                                         {"summary", "The editor logged footage"},
                                         {"createdAt", at - 570}}))
    events.push_back(*event);
  film->state().setEvents(events);
  return film;
}

// The base for the question and ready scenes: the first four clips are in the cut, ending at 1:26,
// and a single turnover is still cutting. Its times are 3 minutes 15 seconds ago and now.
std::unique_ptr<FilmModel> assembling() {
  std::unique_ptr<FilmModel> film = DailiesFixtures::film();
  film->layers().setOnboardingDismissed(false);
  setClips(*film, assemblyClips(4));
  const double at = now();
  Turnover turnover("turnover-1", 1, "assembly", {}, 0, std::nullopt, std::string("sequence-main"), Latitude::faithful,
                    false, TurnoverState::cutting, {}, false, {}, std::nullopt, at - 195, at);
  turnover.phase = "Assembling 3 of 5";
  turnover.percent = 0.52;
  turnover.message =
      "Read the brief. Holding on faces, letting quiet moments run.\n"
      "Cold open: started on the street, on her face by 0:21. Kept it under 35 seconds.\n"
      "Scene 2: used your circled T2 for \u201CEditing was the part nobody wanted.\u201D It\u2019s a must-keep.\n"
      "The ridge: you circled two takes of 3A. Trying both against the music.";
  film->state().setTurnovers({turnover});
  return film;
}

std::unique_ptr<FilmModel> assemblyQuestion() {
  std::unique_ptr<FilmModel> film = assembling();
  film->layers().setSelectedSceneID(std::string("scene-3"));
  Dailies dailies = film->dailies();
  // The question speaks of two circled takes, so both are circled here. Its choices name the same
  // take ids, and these must be changed together.
  for (const char* id : {"take-3a-t2", "take-3a-t3"})
    if (auto found = dailies.takes.find(id); found != dailies.takes.end()) found->second.circled = true;
  film->state().setDailies(dailies);
  // Tied to the turnover that assembling() sets through the id "turnover-1", and made 40 seconds
  // before the pinned moment.
  EditorQuestion question(
      "question-ridge", std::string("turnover-1"), "question", {},
      "You circled two takes of 3A on the ridge. T2 holds the wide longer; T3 lands the line. Which one leads?",
      std::nullopt,
      {QuestionChoice("t2", "Lead with T2", std::string("3A \u00B7 the wide holds 4 s longer"),
                      std::string("take-3a-t2"), false),
       QuestionChoice("t3", "Lead with T3", std::string("3A \u00B7 the line lands on her face"),
                      std::string("take-3a-t3"), false)},
      true, std::nullopt, now() - 40);
  film->state().setQuestions({question});
  // Its age is read against the picture's own moment, not the machine's.
  film->writing().notesUI().setClock(now());
  return film;
}

std::unique_ptr<FilmModel> assemblyReady() {
  std::unique_ptr<FilmModel> film = assembling();
  setClips(*film, assemblyClips(std::size(kAssembly)));
  // assembling() sets exactly one turnover, so front() exists. This is a copy, and takes effect
  // when it is set again below.
  Turnover turnover = film->turnovers().front();
  turnover.state = TurnoverState::delivered;
  turnover.phase = "Assembly is ready";
  turnover.percent = 1;
  // The closing line is added to the notes already there; an unset message counts as empty text.
  turnover.message = turnover.message.value_or("") + "\nScene 5: kept the last look long. Done.";
  // Must match the id of the review cut made below, which is how the turnover points to its
  // result.
  turnover.resultCutID = "cut-assembly";
  film->state().setTurnovers({turnover});
  const double at = now();
  // The revision is read after setClips, so the cut carries that of the project with the full
  // assembly.
  film->state().setCuts({ReviewCut("cut-assembly", "Assembly", film->project()->editRevision, "sequence-main", at)});
  film->layers().setPreviewAssemblyReady(true);
  // The 4:01 is written by hand. It matches the 241 seconds at which kAssembly ends, so a change
  // to that table needs a change here.
  Toast toast = Toast::make("The assembly is ready. 4:01.",
                            std::string("Nobody else sees it until you\u2019ve screened it. Watch it once all the way "
                                        "through."));
  toast.editor = true;
  toast.actionTitle = "Watch it";
  toast.glass = false;
  film->layers().setToast(toast);
  return film;
}

// The rows cover different states: notes waiting, an editor at work, a locked film, and one with
// takes but no cut.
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
  // The launch film keeps its art, so a card with a picture stands beside those without.
  std::vector<FilmSummary> out{films().front()};
  for (auto [name, state] : std::initializer_list<std::pair<const char*, const char*>>{
           {"The last human discovery, ever", "Script · 279 rows"},
           {"Coded love", "New film · Write the brief"},
           {"Night walk", "Brief · No footage yet"}})
    out.push_back(
        row(name, name, std::nullopt, std::string(state) + " · Today 19:21", false, std::nullopt, false, std::nullopt));
  return out;
}

// Strips the sample film of cuts, notes and the first sequence's clips. Assets, dailies and the
// brief stay, so a scene that needs those empty clears them itself.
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

// Builders run only when a scene is wanted, and each run makes a fresh film, so no scene sees
// another's changes. The lambdas join film makers that return a unique_ptr to dailiesScene, which
// takes ownership.
SceneFrames frames() {
  return {
      {"01-films-empty", filmsScreen(nullptr)},
      {"zz-chrome-mark", marks(1260, 240, "ChromeMarkRow.qml")},
      {"zz-chrome-mark-close", marks(1040, 520, "ChromeMarkClose.qml")},
      {"02-films", filmsScreen(&films)},
      {"02-films-no-picture", filmsScreen(&filmsWithoutPictures)},
      {"03-brief", &brief},
      {"03b-brief-shape", &briefShape},
      {"03c-brief-long-title", &briefLongTitle},
      {"04-footage-drop", &footageDrop},
      {"05-footage-logging", [] { return dailiesScene(logging()); }},
      {"06-assembling", [] { return dailiesScene(assembling()); }},
      {"06-assembly-question", [] { return dailiesScene(assemblyQuestion()); }},
      {"06-assembly-ready", [] { return dailiesScene(assemblyReady()); }},
      {"17-tall-cut", &tallCut},
  };
}

}  // namespace korvessan::StartFixtures
