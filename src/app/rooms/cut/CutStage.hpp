#pragma once

// The cut room's side of the film window's view model: the stage and its
// transport as the views read them, the strip's marks, the note tools, and the
// cuts popover's rows and actions. The shell's `FilmView` offers them to the
// views; the room's logic stays here.

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace korvessan {

class FilmModel;

namespace CutStage {

QVariantMap stage(const FilmModel& film);
QVariantList stripMarks(const FilmModel& film);
// The box and stretch tools toggle; none while the note tools are disabled.
void stretchTool(FilmModel& film);
void boxTool(FilmModel& film);

// The cuts popover's rows, newest first, and its three actions on a cut; each
// closes the popover before it takes the director elsewhere.
QVariantList cutsList(const FilmModel& film);
void watchCut(FilmModel& film, const QString& id);
void watchCutThrough(FilmModel& film, const QString& id);
void compareCut(FilmModel& film, const QString& id);

}  // namespace CutStage

}  // namespace korvessan
