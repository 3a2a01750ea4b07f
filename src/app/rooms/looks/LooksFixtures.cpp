/*
 * Sets up a film with the look sheet open over the sample film's cut and wraps it in snapshot
 * scenes. lookSheet() fills the looks model in stages: groups and look, then pictures, then the
 * selection, and last the rendering. frames() hands out builders, so a film is made only when its
 * scene is called for, and each call makes a new one.
 */
#include "app/rooms/looks/LooksFixtures.hpp"

#include "app/fixtures/Fixtures.hpp"
#include "app/kit/FootageArtPainter.hpp"

#include <chrono>
#include <cmath>

namespace korvessan::LooksFixtures {

namespace {

// A stand-in picture as a frame of the cut: the art at `width` by nine
// sixteenths of it, drawn at scale 1; black when nothing could be drawn.
LookFrame frame(FootageArt art, double width, int64_t frameIndex) {
  // Rounding up keeps a fractional height from losing its last row: 276 wide gives 155.25, so 156,
  // while 1440 gives exactly 810.
  const QSize pixels(int(std::ceil(width)), int(std::ceil(width * 9 / 16)));
  QImage image = FootageArtPainter::image(art, pixels);
  if (image.isNull()) {
    image = QImage(pixels, QImage::Format_RGBA8888);
    image.fill(Qt::black);
  }
  image = image.convertToFormat(QImage::Format_RGBA8888);
  // This only tags the pixels as BT.709; it converts none of them.
  image.setColorSpace(LookPreview::bt709());
  return LookFrame{image, frameIndex};
}

}  // namespace

std::unique_ptr<FilmModel> lookSheet() {
  auto film = SampleFilm::make(Room::cut);
  film->screenings().setWatchingCut(true);
  SampleFilm::withCut4(*film);
  film->state().setNotes({});
  film->playback().setPosition(80);
  film->playback().setPlaying(false);
  film->screenings().setScreeningStartedAt(
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
  LooksModel& looks = film->looks();
  looks.setGroups(groups());
  looks.setLook(FilmLook{});
  std::vector<LooksModel::Still> stills;
  const auto strip = film->queries().stripScenes();
  // At most five scenes become stills. The frame number is the start in seconds times 24 with the
  // fraction cut off, so a scene starting at 3.5 s gets frame 84.
  for (size_t i = 0; i < strip.size() && i < 5; ++i)
    stills.push_back({strip[i].id, strip[i].label(), frame(strip[i].art, 276, int64_t(strip[i].start * 24))});
  looks.setFrames(frame(FootageArt::dusk, 1440, int64_t(80 * 24)), std::move(stills));
  looks.setApplyTo(std::nullopt);
  // Needs a first group with at least one look in it, since front() on an empty vector is
  // undefined.
  looks.select(looks.groups().front().looks.front());
  film->state().setSheet(ActiveSheet::look);
  looks.renderTiles(true);
  looks.renderDraft(true);
  return film;
}

namespace {

SnapshotScene shellScene(std::shared_ptr<FilmModel> film) {
  SnapshotScene s;
  s.size = QSizeF(1440, 900);
  s.view = QUrl("qrc:/Korvessan/shell/ShellScene.qml");
  // The property holds a bare pointer, so the scene keeps the film alive through `models`. The
  // pointer must be taken before the move below empties `film`.
  s.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  s.models.push_back(std::move(film));
  return s;
}

}  // namespace

SceneFrames frames() {
  return {{"63-look", [] { return shellScene(lookSheet()); }},
          {"63b-look-long-group", [] {
             // A folder of looks named at length, as a director's folders may be.
             std::shared_ptr<FilmModel> film = lookSheet();
             std::vector<LookGroup> groups = film->looks().groups();
             groups.back().name =
                 "Looks from the grading sessions for the lighthouse film, second week, night exteriors";
             film->looks().setGroups(std::move(groups));
             // lookSheet() rendered tiles for the groups it set, so they are rendered again once
             // the renamed groups are in.
             film->looks().renderTiles(true);
             return shellScene(std::move(film));
           }}};
}

}  // namespace korvessan::LooksFixtures
