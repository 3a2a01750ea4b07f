#pragma once

// What the graphic answer stage and its words popover read: the answer the
// changes view selected and the graphic made for its note, the card's quote
// and buttons, the popover's fields, and the calls they make.

#include "core/assets/Graphics.hpp"
#include "core/model/ReviewComment.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

class GraphicStageView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  Q_PROPERTY(QString noteID READ noteID NOTIFY changed)
  Q_PROPERTY(QString quoteLead READ quoteLead NOTIFY changed)
  Q_PROPERTY(QString quoteRest READ quoteRest NOTIFY changed)
  Q_PROPERTY(bool accepted READ accepted NOTIFY changed)
  Q_PROPERTY(bool pictureLocked READ pictureLocked NOTIFY changed)
  Q_PROPERTY(bool hasWords READ hasWords NOTIFY changed)
  Q_PROPERTY(bool rendering READ rendering NOTIFY changed)
  Q_PROPERTY(bool preparing READ preparing NOTIFY changed)
  Q_PROPERTY(QString wordsHelp READ wordsHelp NOTIFY changed)
  Q_PROPERTY(QString popoverName READ popoverName NOTIFY changed)
  Q_PROPERTY(bool open READ open NOTIFY changed)
  Q_PROPERTY(QVariantList fields READ fields NOTIFY changed)
  Q_PROPERTY(QString firstKey READ firstKey NOTIFY changed)
  Q_PROPERTY(QString hudText READ hudText NOTIFY changed)
  Q_PROPERTY(double aspect READ aspect NOTIFY changed)
  Q_PROPERTY(bool isPreview READ isPreview NOTIFY changed)
  Q_PROPERTY(QString previewWord READ previewWord NOTIFY changed)
  Q_PROPERTY(QVariantList answerMarks READ answerMarks NOTIFY changed)

public:
  explicit GraphicStageView(QObject* parent = nullptr);
  // A stage that leaves the screen leaves no popover open.
  ~GraphicStageView() override;

  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  void setFilm(FilmModel* film);

  QString noteID() const;
  QString quoteLead() const;
  QString quoteRest() const;
  bool accepted() const;
  bool pictureLocked() const;
  bool hasWords() const;
  bool rendering() const;
  bool preparing() const;
  QString wordsHelp() const;
  QString popoverName() const;
  bool open() const;
  // {key, label, value, count, max (0: none), multiline, counterName} per slot.
  QVariantList fields() const;
  QString firstKey() const;
  QString hudText() const;
  double aspect() const;
  bool isPreview() const;
  // The first word as a preview draws it over the still, while the playhead
  // is inside the answer's change; empty otherwise and for a real film.
  QString previewWord() const;
  QVariantList answerMarks() const;

  Q_INVOKABLE void accept();
  Q_INVOKABLE void reply();
  Q_INVOKABLE void toggleWords();
  Q_INVOKABLE void type(const QString& key, const QString& text);
  Q_INVOKABLE void cancelWords();
  Q_INVOKABLE void changeWords();

  // The picture fitted into an area: {x, y, width, height}.
  Q_INVOKABLE QVariantMap fit(double width, double height) const;

Q_SIGNALS:
  void changed();

private:
  std::optional<ReviewComment> note() const;
  std::optional<Graphic> graphic() const;
  void noteMoved();

  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
  std::string shownNoteID_;
};

namespace Graphics {
void registerTypes();
}  // namespace Graphics

}  // namespace korvessan
