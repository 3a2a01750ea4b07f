#pragma once

// The cut room's side of the film window's view model: the stage and its
// transport as the views read them, the scene strip and its marks and range,
// the note tools, and the cuts popover's rows and actions. Owned by the
// shell's `FilmWindowView`, which offers it to the views under the same names; the
// room's logic stays here. Tells `stageChanged` when what the stage shows may
// have changed.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace korvessan {

class FilmModel;

class CutStage : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  ~CutStage() override;

  // Watches the film's playhead, player, drawing tools and derived views.
  void setFilm(FilmModel* film);

  QVariantMap stage() const;
  QVariantList stripScenes() const;
  QVariantList stripMarks() const;
  QVariant stripRange() const;
  // The picture's place in an area of the stage: x, y, width, height.
  QVariantMap fit(double width, double height) const;
  void togglePlayback();
  void seekFromStrip(double seconds);
  void dragRange(double lower, double upper);
  void finishStretch(bool isNew);
  // None of the note tools acts while they are disabled; the box and
  // stretch tools toggle.
  void markTool();
  void stretchTool();
  void boxTool();
  void wholeCutTool();
  void playChanges();
  void watchThrough();
  void endStripHighlight();

  // The cuts popover: open or not, its rows, newest first, and its three
  // actions on a cut; each closes the popover before it takes the director
  // elsewhere.
  bool cutsOpen() const;
  void setCutsOpen(bool value);
  QVariantList cutsList() const;
  void watchCut(const QString& id);
  void watchCutThrough(const QString& id);
  void compareCut(const QString& id);

Q_SIGNALS:
  void stageChanged();

private:
  void detach();

  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
};

}  // namespace korvessan
