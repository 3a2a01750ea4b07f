/*
 * Answers what the box layer needs by reading the film's writing state afresh in each getter; only
 * the picture size and the running drag are kept here. Signals from the film's writing, state,
 * derived data and playback are all funnelled into `changed`, so bindings re-read together. A
 * gesture is a run of change() calls closed by one end(). change() writes the live box back into
 * the writing state, and end() hands that box to BoxNotes, drops it or leaves it as it is.
 */
#include "app/rooms/notes/RegionLayerModel.hpp"

#include "app/models/FilmModel.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/rooms/notes/BoxNotes.hpp"

namespace korvessan {

namespace {

RegionBox toBox(const FractionRect& r) {
  return RegionBox{r.x, r.y, r.width, r.height};
}

}  // namespace

RegionLayerModel::RegionLayerModel(QObject* parent) : QObject(parent) {}

QObject* RegionLayerModel::film() const {
  return film_.data();
}

// An object that isn't a FilmModel casts to null and so clears the film, just as passing null
// does.
void RegionLayerModel::setFilm(QObject* film) {
  auto* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  // Old links go first; otherwise a film set aside would still raise `changed`, and setting it
  // again later would connect it twice.
  for (auto& link : links_) disconnect(link);
  links_.clear();
  film_ = model;
  // A drag begun over the previous film must not carry on over the new one.
  drag_ = RegionDrag();
  if (model) {
    // A braced list in a range loop needs a single pointer type, so the signals are grouped by the
    // class that declares them.
    for (auto signal :
         {&FilmWriting::regionChanged, &FilmWriting::drawingRegionChanged, &FilmWriting::drawingStretchChanged,
          &FilmWriting::notesTabChanged, &FilmWriting::selectedNoteIDChanged})
      links_.push_back(connect(&model->writing(), signal, this, &RegionLayerModel::changed));
    for (auto signal : {&FilmState::notesChanged, &FilmState::cutsChanged})
      links_.push_back(connect(&model->state(), signal, this, &RegionLayerModel::changed));
    links_.push_back(connect(model, &FilmModel::derivedChanged, this, &RegionLayerModel::changed));
    for (auto signal : {&FilmPlayback::positionChanged, &FilmPlayback::watchedCutIDChanged})
      links_.push_back(connect(&model->playback(), signal, this, &RegionLayerModel::changed));
  }
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

void RegionLayerModel::setPictureWidth(qreal value) {
  // Writing the same size again stops here, so a repeated layout pass raises no signal.
  if (value == width_) return;
  width_ = value;
  Q_EMIT changed();
}

void RegionLayerModel::setPictureHeight(qreal value) {
  if (value == height_) return;
  height_ = value;
  Q_EMIT changed();
}

bool RegionLayerModel::shown() const {
  return film_ && film_->writing().visibleRegion().has_value();
}

QRectF RegionLayerModel::box() const {
  const auto r = film_ ? film_->writing().visibleRegion() : std::nullopt;
  return r ? QRectF(r->x, r->y, r->width, r->height) : QRectF();
}

// While a new box is being drawn the label takes the next free number; otherwise a selected note's
// own number wins if it has one. With 7 next and note 3 selected, it reads "3 · box", and "7 ·
// box" once drawing starts.
QString RegionLayerModel::label() const {
  if (!film_) return {};
  int64_t number = BoxNotes::nextNoteNumber(*film_);
  if (!film_->writing().drawingRegion()) {
    const auto selected = film_->queries().note(film_->writing().selectedNoteID());
    if (selected && selected->number) number = *selected->number;
  }
  return QString::number(number) + QStringLiteral(" · box");
}

QString RegionLayerModel::spoken() const {
  const auto r = film_ ? film_->writing().visibleRegion() : std::nullopt;
  return r ? QString::fromStdString(RegionGeometry::spoken(toBox(*r))) : QString();
}

QString RegionLayerModel::sizeTag() const {
  const auto r = film_ ? film_->writing().visibleRegion() : std::nullopt;
  return r ? QString::fromStdString(RegionGeometry::sizeTag(toBox(*r))) : QString();
}

// On the sheet tab the drawing tool takes drags unconditionally. Without it, the selected note
// must have an editable anchor and a region, and a box must be showing.
bool RegionLayerModel::interactive() const {
  if (!film_ || film_->writing().notesTab() != NotesTab::sheet) return false;
  if (film_->writing().drawingRegion()) return true;
  const auto selected = film_->queries().note(film_->writing().selectedNoteID());
  if (!film_->writing().selectedAnchorEditable() || !selected || !selected->region) return false;
  return film_->writing().visibleRegion().has_value();
}

bool RegionLayerModel::boxTool() const {
  return film_ && film_->writing().drawingRegion();
}

bool RegionLayerModel::stretchTool() const {
  return film_ && film_->writing().drawingStretch();
}

void RegionLayerModel::change(qreal startX, qreal startY, qreal x, qreal y, bool shift) {
  // A drag already under way is let through even if interactive() turns false in the middle of it.
  if (!film_ || (!interactive() && !dragging())) return;
  RegionDrag::Scene scene;
  scene.width = width_;
  scene.height = height_;
  scene.boxTool = film_->writing().drawingRegion();
  if (!scene.boxTool && film_->writing().selectedAnchorEditable()) {
    const auto selected = film_->queries().note(film_->writing().selectedNoteID());
    const auto shownBox = film_->writing().visibleRegion();
    // The stored region only decides whether there is a box to edit; the one handed on is the box
    // on screen.
    if (selected && selected->region && shownBox) scene.editableBox = toBox(*shownBox);
  }
  // Read before drag_.changed(), which may start or stop the drag.
  const bool wasDragging = dragging();
  const auto result = drag_.changed(scene, {startX, startY}, {x, y}, shift);
  if (result.startsDrawing) {
    film_->writing().setRegion(std::nullopt);
    film_->writing().setDrawingRegion(true);
    // The player may be absent, so the playing flag is cleared separately from pausing.
    if (auto* player = film_->playback().player()) player->pause();
    film_->playback().setPlaying(false);
  }
  // Has to follow the block above, whose clearing of the region would otherwise wipe the box just
  // measured.
  if (result.region) {
    const auto& b = *result.region;
    film_->writing().setRegion(FractionRect{b.x, b.y, b.width, b.height});
  }
  // Covers only the drag's own start or stop, which lives in drag_ and so has no film signal to
  // report it.
  if (wasDragging != dragging()) Q_EMIT changed();
}

void RegionLayerModel::end() {
  if (!film_) {
    drag_ = RegionDrag();
    return;
  }
  const auto live = film_->writing().region();
  const auto ending =
      drag_.ended(live ? std::optional(RegionBox{live->x, live->y, live->width, live->height}) : std::nullopt);
  switch (ending) {
    case RegionDrag::End::finishBox:
      BoxNotes::finishBox(*film_, false);
      break;
    case RegionDrag::End::markBox:
      // Dereferencing `live` relies on drag_ answering markBox only when it was given a box.
      BoxNotes::markBox(*film_, *live);
      break;
    case RegionDrag::End::discard:
      film_->writing().setRegion(std::nullopt);
      break;
    // Unlike a plain discard, this also leaves the drawing tool, so the next drag doesn't begin in
    // drawing mode.
    case RegionDrag::End::discardAndToolOff:
      film_->writing().setRegion(std::nullopt);
      film_->writing().setDrawingRegion(false);
      break;
    case RegionDrag::End::nothing:
      break;
  }
  Q_EMIT changed();
}

}  // namespace korvessan
