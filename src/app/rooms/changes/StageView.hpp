#pragma once

// What the A/B stages read: the two sides of an answer's options or of a
// kept cut against the one before, their labels and foot, the shared
// transport's film values, and the calls their buttons make.

#include "app/pieces/ABPlayback.hpp"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace korvessan {

class FilmModel;

class StageView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  // "options" (an answer's two versions) or "cuts" (a kept cut and the one before).
  Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
  Q_PROPERTY(QString noteID READ noteID WRITE setNoteID NOTIFY changed)
  Q_PROPERTY(QVariantList sides READ sides NOTIFY changed)
  Q_PROPERTY(double start READ start NOTIFY changed)
  Q_PROPERTY(QString groupLabel READ groupLabel NOTIFY changed)
  Q_PROPERTY(QString identity READ identity NOTIFY changed)
  Q_PROPERTY(QString quoteLead READ quoteLead NOTIFY changed)
  Q_PROPERTY(QString quoteRest READ quoteRest NOTIFY changed)
  Q_PROPERTY(QString picked READ picked NOTIFY changed)
  Q_PROPERTY(QVariantList options READ options NOTIFY changed)
  Q_PROPERTY(QString footText READ footText NOTIFY changed)
  Q_PROPERTY(QVariant optionFocus READ optionFocus WRITE setOptionFocus NOTIFY changed)
  Q_PROPERTY(QString optionChosen READ optionChosen NOTIFY changed)
  Q_PROPERTY(bool isPreview READ isPreview NOTIFY changed)
  Q_PROPERTY(double position READ position NOTIFY changed)
  Q_PROPERTY(bool playing READ playing NOTIFY changed)
  Q_PROPERTY(double duration READ duration NOTIFY changed)
  Q_PROPERTY(double fps READ fps NOTIFY changed)
  Q_PROPERTY(double aspect READ aspect NOTIFY changed)
  Q_PROPERTY(QVariantList stripScenes READ stripScenes NOTIFY changed)
  Q_PROPERTY(QVariantList answerMarks READ answerMarks NOTIFY changed)

public:
  explicit StageView(QObject* parent = nullptr);
  // A stage that leaves the screen leaves no side focused.
  ~StageView() override;

  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  void setFilm(FilmModel* film);
  QString mode() const { return mode_; }
  void setMode(const QString& mode);
  QString noteID() const { return noteID_; }
  void setNoteID(const QString& id);

  QVariantList sides() const;
  double start() const;
  QString groupLabel() const;
  QString identity() const;
  QString quoteLead() const;
  QString quoteRest() const;
  QString picked() const;
  QVariantList options() const;
  QString footText() const;
  QVariant optionFocus() const;
  void setOptionFocus(const QVariant& side);
  QString optionChosen() const;
  bool isPreview() const;
  double position() const;
  bool playing() const;
  double duration() const;
  double fps() const;
  double aspect() const;
  QVariantList stripScenes() const;
  QVariantList answerMarks() const;

  Q_INVOKABLE void chooseOption(const QString& label);
  Q_INVOKABLE void reply();
  // Ends a comparison of cuts; the cut looked at stays recorded.
  Q_INVOKABLE void done();
  // A preview has no players: the film's own playhead and playing stand in.
  Q_INVOKABLE void seekPreview(double seconds);
  Q_INVOKABLE void flipPreviewPlaying();

  // The stage comes on screen with its own pair: it is published as the
  // film's comparison, loads the two sides at the stage's start, and a side
  // already focused is heard.
  Q_INVOKABLE void appear(korvessan::ABPlayback* playback);
  // The stage goes: its pair is torn down, no side stays focused, and the
  // film's comparison is cleared only while it is still this pair.
  Q_INVOKABLE void leave(korvessan::ABPlayback* playback);

Q_SIGNALS:
  void changed();

private:
  QPointer<FilmModel> film_;
  QString mode_ = QStringLiteral("options");
  QString noteID_;
  std::vector<QMetaObject::Connection> links_;
};

}  // namespace korvessan
