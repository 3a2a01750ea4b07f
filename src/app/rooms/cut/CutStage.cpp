#include "app/rooms/cut/CutStage.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/rooms/cut/CutsList.hpp"
#include "app/rooms/cut/StageRules.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan::CutStage {

namespace {

QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

std::optional<ReviewCut> keptCut(const FilmModel& film, const QString& id) {
  for (const auto& cut : film.cuts())
    if (cut.id == id.toStdString()) return cut;
  return std::nullopt;
}

}  // namespace

QVariantMap stage(const FilmModel& f) {
  QVariantMap m;
  auto seq = f.sequence();
  const double length = StageRules::cutLength(f);
  m["position"] = f.playback().position();
  m["length"] = std::isnan(length) ? 0.0 : length;
  m["fps"] = StageRules::frameRate(f);
  m["showsFrames"] = StageRules::timecodeShowsFrames(f);
  m["playing"] = f.playback().playing();
  m["playHelp"] = qs(StageRules::playHelp(f.playback().playing()));
  m["drawingStretch"] = f.writing().drawingStretch();
  m["drawingRegion"] = f.writing().drawingRegion();
  m["toolsDisabled"] = StageRules::noteToolsDisabled(f);
  m["stretchHelp"] = qs(StageRules::toolHelp("Mark a stretch: drag along the timeline", f.writing().drawingStretch()));
  m["boxHelp"] =
      qs(StageRules::toolHelp("Draw a box around something in the picture (R)", f.writing().drawingRegion()));
  m["rangeEditable"] = StageRules::rangeEditable(f);
  m["looksBack"] = f.looksBack();
  m["highlightShown"] = f.writing().notesUI().stripHighlight().has_value();
  m["showsPlayChanges"] = StageRules::showsPlayChanges(f);
  m["playChangesHelp"] = qs(StageRules::playChangesHelp(f));
  m["watchThroughHelp"] = qs(StageRules::watchThroughHelp(f));
  m["isPreparing"] = f.playback().isPreparing();
  m["hasShape"] = seq && seq->width >= 1;
  m["frameWidth"] = seq ? qlonglong(seq->width) : 0;
  m["frameHeight"] = seq ? qlonglong(seq->height) : 0;
  m["shapeHelp"] = qs(StageRules::shapeHelp(f));
  const double w = seq ? double(seq->width) : 1920, h = seq ? double(std::max<int64_t>(seq->height, 1)) : 1080;
  m["aspect"] = w / h;
  QString still;
  if (f.isPreview()) {
    static const char* arts[] = {"dusk", "room", "night", "day", "hands"};
    auto scene = f.stripScene(f.playback().position());
    still = scene && scene->start <= f.playback().position() && f.playback().position() < scene->end
                ? arts[int(scene->art)]
                : "room";
  }
  m["still"] = still;
  return m;
}

QVariantList stripMarks(const FilmModel& film) {
  QVariantList out;
  static const char* kinds[] = {"director", "outside", "editor"};
  for (const auto& mark : film.noteMarks())
    out.append(QVariantMap{{"id", qs(mark.id)},
                           {"time", mark.time},
                           {"kind", kinds[int(mark.kind)]},
                           {"fresh", film.screenings().freshMarkID() == mark.id}});
  return out;
}

void stretchTool(FilmModel& film) {
  if (StageRules::noteToolsDisabled(film)) return;
  if (film.writing().drawingStretch()) {
    film.writing().cancelDrawing();
  } else {
    film.writing().beginStretch();
  }
}

void boxTool(FilmModel& film) {
  if (StageRules::noteToolsDisabled(film)) return;
  if (film.writing().drawingRegion()) {
    film.writing().cancelDrawing();
  } else {
    film.writing().beginRegion();
  }
}

QVariantList cutsList(const FilmModel& film) {
  QVariantList rows;
  for (const auto& item : CutsList::items(film)) {
    QVariantMap row;
    row["id"] = QString::fromStdString(item.id);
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
      row["icon"] = QString::fromStdString(CutsList::eventIcon(item.label));
      row["time"] = QString::fromStdString(CutsList::rowTime(item.time));
    }
    rows.push_back(row);
  }
  return rows;
}

void watchCut(FilmModel& film, const QString& id) {
  const auto cut = keptCut(film, id);
  if (!cut) return;
  film.changes().setCutsOpen(false);
  film.playback().watch(cut);
  film.go(Room::cut, false);
}

void watchCutThrough(FilmModel& film, const QString& id) {
  const auto cut = keptCut(film, id);
  if (!cut) return;
  film.changes().setCutsOpen(false);
  film.playback().watch(cut);
  film.screenings().watchThrough();
}

void compareCut(FilmModel& film, const QString& id) {
  const auto cut = keptCut(film, id);
  if (!cut) return;
  film.changes().setCutsOpen(false);
  film.playback().watch(cut);
  film.changes().compareWholeCuts(*cut);
}

}  // namespace korvessan::CutStage
