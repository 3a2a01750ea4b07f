/*
 * Feeds the picture stage and the list of cuts with plain Qt values built from the film on each
 * call, and passes the user's actions back to the film's models. setFilm ties playback, writing
 * and derived changes to the one stageChanged signal, on which the views can read everything
 * afresh. The note tools ask StageRules before acting, with the same rule the stage map reports as
 * toolsDisabled. Acting on a listed cut finds it by id, closes the list, makes it the watched cut
 * and then goes on.
 */
#include "app/rooms/cut/CutStage.hpp"

#include "app/kit/QtText.hpp"
#include "app/kit/SceneStripCore.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/rooms/cut/CutsList.hpp"
#include "app/rooms/cut/StageRules.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

// Returns a copy, so the callers can go on using the cut even if the film's list changes under the
// calls they make. An unknown id gives nothing.
std::optional<ReviewCut> keptCut(const FilmModel& film, const QString& id) {
  for (const auto& cut : film.cuts())
    if (cut.id == id.toStdString()) return cut;
  return std::nullopt;
}

}  // namespace

CutStage::~CutStage() {
  detach();
}

void CutStage::detach() {
  for (auto& c : links_) QObject::disconnect(c);
  links_.clear();
}

void CutStage::setFilm(FilmModel* film) {
  // Done even for null or the same film: without it, setting one film twice would send
  // stageChanged twice for each change.
  detach();
  film_ = film;
  if (!film) return;
  // Each signal is passed straight on, not gathered, so the stage follows the position as it
  // moves.
  for (auto signal : {&FilmPlayback::positionChanged, &FilmPlayback::playingChanged, &FilmPlayback::isPreparingChanged,
                      &FilmPlayback::showsFramesChanged})
    links_.push_back(connect(&film->playback(), signal, this, &CutStage::stageChanged));
  for (auto signal :
       {&FilmWriting::drawingRegionChanged, &FilmWriting::drawingStretchChanged, &FilmWriting::rangeSelectionChanged})
    links_.push_back(connect(&film->writing(), signal, this, &CutStage::stageChanged));
  links_.push_back(connect(&film->writing(), &FilmWriting::selectedNoteIDChanged, this, &CutStage::stageChanged));
  links_.push_back(connect(film, &FilmModel::derivedChanged, this, &CutStage::stageChanged));
}

QVariantMap CutStage::stage() const {
  if (!film_) return {};
  const FilmModel& f = *film_;
  QVariantMap m;
  auto seq = f.queries().sequence();
  const double length = StageRules::cutLength(f);
  m["position"] = f.playback().position();
  // An unknown length is NaN in StageRules; the view gets 0 so its arithmetic stays finite.
  m["length"] = std::isnan(length) ? 0.0 : length;
  m["fps"] = StageRules::frameRate(f);
  m["showsFrames"] = StageRules::timecodeShowsFrames(f);
  m["playing"] = f.playback().playing();
  m["playHelp"] = q(StageRules::playHelp(f.playback().playing()));
  m["drawingStretch"] = f.writing().drawingStretch();
  m["drawingRegion"] = f.writing().drawingRegion();
  m["toolsDisabled"] = StageRules::noteToolsDisabled(f);
  m["stretchHelp"] = q(StageRules::toolHelp("Mark a stretch: drag along the timeline", f.writing().drawingStretch()));
  m["boxHelp"] = q(StageRules::toolHelp("Draw a box around something in the picture (R)", f.writing().drawingRegion()));
  m["rangeEditable"] = StageRules::rangeEditable(f);
  m["looksBack"] = f.queries().looksBack();
  m["highlightShown"] = f.writing().notesUI().stripHighlight().has_value();
  m["showsPlayChanges"] = StageRules::showsPlayChanges(f);
  m["playChangesHelp"] = q(StageRules::playChangesHelp(f));
  m["watchThroughHelp"] = q(StageRules::watchThroughHelp(f));
  m["isPreparing"] = f.playback().isPreparing();
  m["hasShape"] = seq && seq->width >= 1;
  // Cast because QVariant has no constructor for the plain long that int64_t is on some platforms.
  m["frameWidth"] = seq ? qlonglong(seq->width) : 0;
  m["frameHeight"] = seq ? qlonglong(seq->height) : 0;
  m["shapeHelp"] = q(StageRules::shapeHelp(f));
  // With no sequence the shape is 1920 by 1080, an aspect of about 1.78. A height of 0 is raised
  // to 1 to keep the division finite.
  const double w = seq ? double(seq->width) : 1920, h = seq ? double(std::max<int64_t>(seq->height, 1)) : 1080;
  m["aspect"] = w / h;
  QString still;
  // Outside a preview the still stays empty. In one, the scene's art picks the name by its number,
  // so this list must keep the order of that enum.
  if (f.isPreview()) {
    static const char* arts[] = {"dusk", "room", "night", "day", "hands"};
    // At the film's very end the strip's last scene still stands under the playhead.
    auto scene = f.queries().stripScene(f.playback().position());
    still = scene ? arts[int(scene->art)] : "room";
  }
  m["still"] = still;
  return m;
}

QVariantList CutStage::stripMarks() const {
  QVariantList out;
  if (!film_) return out;
  const FilmModel& film = *film_;
  // The position stands for the mark's kind, as in CutRoomView, so both lists must change
  // together.
  static const char* kinds[] = {"director", "outside", "editor"};
  for (const auto& mark : film.queries().noteMarks())
    out.append(QVariantMap{{"id", q(mark.id)},
                           {"time", mark.time},
                           {"kind", kinds[int(mark.kind)]},
                           {"fresh", film.screenings().freshMarkID() == mark.id}});
  return out;
}

QVariantList CutStage::stripScenes() const {
  QVariantList out;
  if (!film_) return out;
  for (const auto& s : film_->queries().stripScenes()) out.append(SceneStripCore::sceneValue(s));
  return out;
}

QVariant CutStage::stripRange() const {
  if (!film_) return {};
  auto r = film_->writing().stripRange();
  // An invalid QVariant stands for no range, which QML can tell from a range that starts and ends
  // at 0.
  if (!r) return {};
  return QVariantList{r->lower, r->upper};
}

QVariantMap CutStage::fit(double width, double height) const {
  // Without a film the fit is still worked out, from the size alone, so the layout has a frame
  // before a film is set.
  auto f = film_ ? StageRules::fit(width, height, *film_) : StageRules::fit(width, height, std::nullopt);
  return {{"x", f.x}, {"y", f.y}, {"width", f.width}, {"height", f.height}};
}

void CutStage::togglePlayback() {
  if (film_) film_->playback().togglePlayback();
}

void CutStage::seekFromStrip(double seconds) {
  if (!film_) return;
  // There may be no player yet, so the pause is conditional, but playing is set to false either
  // way. Both come before the seek, so dragging along the strip leaves the film stopped at the new
  // position.
  if (film_->playback().player()) film_->playback().player()->pause();
  film_->playback().setPlaying(false);
  film_->playback().seek(seconds);
}

void CutStage::dragRange(double lower, double upper) {
  // A reversed drag, such as 5 to 3, is dropped and not swapped; equal ends pass. A NaN end fails
  // the comparison too.
  if (film_ && lower <= upper) film_->writing().setRangeSelection(CutStretch{lower, upper});
}

void CutStage::finishStretch(bool isNew) {
  if (film_) film_->writing().finishStretch(isNew);
}

void CutStage::markTool() {
  // The rule is asked again here, so a call from a key or another control obeys it even if no
  // button was greyed.
  if (film_ && !StageRules::noteToolsDisabled(*film_)) film_->screenings().mark();
}

void CutStage::stretchTool() {
  if (!film_) return;
  FilmModel& film = *film_;
  if (StageRules::noteToolsDisabled(film)) return;
  // The tool is a toggle: a second press while a stretch is being drawn cancels it. boxTool does
  // the same for the box.
  if (film.writing().drawingStretch()) {
    film.writing().cancelDrawing();
  } else {
    film.writing().beginStretch();
  }
}

void CutStage::boxTool() {
  if (!film_) return;
  FilmModel& film = *film_;
  if (StageRules::noteToolsDisabled(film)) return;
  if (film.writing().drawingRegion()) {
    film.writing().cancelDrawing();
  } else {
    film.writing().beginRegion();
  }
}

void CutStage::wholeCutTool() {
  // Starts the note with no value passed, as the button has no text to offer.
  if (film_ && !StageRules::noteToolsDisabled(*film_)) film_->writing().noteWholeCut(std::nullopt);
}

void CutStage::playChanges() {
  if (film_) film_->changes().openChangesReel(std::nullopt);
}

void CutStage::watchThrough() {
  if (film_) film_->screenings().watchThrough();
}

void CutStage::endStripHighlight() {
  if (film_) film_->writing().endStripHighlight();
}

bool CutStage::cutsOpen() const {
  // Kept on the film's changes state and not here, so other code can open or close the list too.
  return film_ && film_->changes().cutsOpen();
}

void CutStage::setCutsOpen(bool value) {
  if (film_) film_->changes().setCutsOpen(value);
}

QVariantList CutStage::cutsList() const {
  QVariantList rows;
  if (!film_) return rows;
  const FilmModel& film = *film_;
  for (const auto& item : CutsList::items(film)) {
    QVariantMap row;
    row["id"] = QString::fromStdString(item.id);
    // An item is either a cut or an event, and kind tells the view which keys to expect: an event
    // row has a label and an icon but no name, duration, summary or watched flag.
    if (item.cut) {
      const auto values = CutsList::cutRow(film, *item.cut);
      row["kind"] = "cut";
      row["name"] = QString::fromStdString(values.name);
      row["time"] = QString::fromStdString(values.time);
      row["duration"] = QString::fromStdString(values.duration);
      row["summary"] = QString::fromStdString(values.summary);
      row["latest"] = values.latest;
      row["watched"] = values.watched;
      row["compareTitle"] = QString::fromStdString(values.compareTitle);
    } else {
      row["kind"] = "event";
      row["label"] = QString::fromStdString(item.label);
      // The icon is chosen from the label's text, so rewording a label can change its icon.
      row["icon"] = QString::fromStdString(CutsList::eventIcon(item.label));
      row["time"] = QString::fromStdString(CutsList::rowTime(item.time));
    }
    rows.push_back(row);
  }
  return rows;
}

void CutStage::watchCut(const QString& id) {
  if (!film_) return;
  FilmModel& film = *film_;
  const auto cut = keptCut(film, id);
  // An id that no longer matches a cut leaves everything as it was, with the list still open.
  if (!cut) return;
  film.changes().setCutsOpen(false);
  film.playback().watch(cut);
  film.rooms().go(Room::cut, false);
}

void CutStage::watchCutThrough(const QString& id) {
  if (!film_) return;
  FilmModel& film = *film_;
  const auto cut = keptCut(film, id);
  if (!cut) return;
  film.changes().setCutsOpen(false);
  // Made the watched cut first, because watchThrough is given no cut of its own.
  film.playback().watch(cut);
  film.screenings().watchThrough();
}

void CutStage::compareCut(const QString& id) {
  if (!film_) return;
  FilmModel& film = *film_;
  const auto cut = keptCut(film, id);
  if (!cut) return;
  film.changes().setCutsOpen(false);
  // The chosen cut becomes the watched one before the comparison starts, and the comparison is
  // given the same copy.
  film.playback().watch(cut);
  film.changes().compareWholeCuts(*cut);
}

}  // namespace korvessan
