#pragma once

// The answered section of the cut room's notes sheet for QML: the header,
// the rows, the title of the notes below, the keep-rule popover's starting
// values, and the actions the section's controls call.

#include "app/pieces/AnswerContextMenu.hpp"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <vector>

namespace korvessan {

class FilmModel;
namespace KeepRule {
struct Form;
}

class SheetAnswersModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  // Whether the watched cut has answers: the section shows at all.
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
  Q_PROPERTY(QString spoken READ spoken NOTIFY changed)
  // Nothing left to look at in the latest cut: the header folds.
  Q_PROPERTY(bool allDone READ allDone NOTIFY changed)
  Q_PROPERTY(QString chevron READ chevron NOTIFY changed)
  Q_PROPERTY(QString foldHelp READ foldHelp NOTIFY changed)
  Q_PROPERTY(bool offersLock READ offersLock NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  // Empty: no header above the notes below.
  Q_PROPERTY(QString belowTitle READ belowTitle NOTIFY changed)
  Q_PROPERTY(QVariantList footage READ footage NOTIFY changed)
  Q_PROPERTY(QString keepingNoteID READ keepingNoteID NOTIFY changed)
  // The note whose change the director is asked about reverting, and the cut
  // whose change it is (the watched one, whose answers the rows list).
  Q_PROPERTY(QString revertNoteID READ revertNoteID NOTIFY changed)
  Q_PROPERTY(QString revertCutID READ revertCutID NOTIFY changed)

public:
  explicit SheetAnswersModel(QObject* parent = nullptr);

  QObject* film() const;
  void setFilm(QObject* film);
  bool shown() const;
  QString title() const;
  QString countLine() const;
  QString spoken() const;
  bool allDone() const;
  QString chevron() const;
  QString foldHelp() const;
  bool offersLock() const;
  QVariantList rows() const;
  QString belowTitle() const;
  QVariantList footage() const;
  QString keepingNoteID() const;
  QString revertNoteID() const;
  QString revertCutID() const;

  Q_INVOKABLE void toggleShowAll();
  Q_INVOKABLE void lockScenes();
  // The row's click; `second` for the second click of a double click.
  Q_INVOKABLE void click(const QString& noteID, bool second);
  Q_INVOKABLE void accept(const QString& noteID);
  Q_INVOKABLE void compare(const QString& noteID);
  Q_INVOKABLE void reply(const QString& noteID);
  Q_INVOKABLE void play(const QString& noteID);
  Q_INVOKABLE void putBack(const QString& noteID);
  Q_INVOKABLE void beginKeeping(const QString& noteID);
  // The keep-rule popover, made once as it opens: {text, inStyle,
  // hasFilmStyle, styleOption, styleExplanation, houseExplanation, replaced
  // (the struck-through lines)}; the styles it names stay those of that
  // moment until it closes.
  Q_INVOKABLE QVariantMap keepForm(const QString& noteID);
  Q_INVOKABLE bool canKeep(const QString& text) const;
  // Keeps the words (or tells the error line why not) and closes the
  // popover either way.
  Q_INVOKABLE void keep(const QString& noteID, const QString& text, bool inStyle);
  Q_INVOKABLE void endKeeping();
  Q_INVOKABLE void endReverting();
  // The context menu's entries: [{title, enabled, divider}], worked out as
  // it opens and kept, and choosing one by its place among those kept.
  Q_INVOKABLE QVariantList menu(const QString& noteID);
  Q_INVOKABLE void chooseMenu(const QString& noteID, int index);

Q_SIGNALS:
  void filmChanged();
  void changed();

private:
  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
  // The open popover's note and what it was made with.
  QString keepingFor_;
  std::shared_ptr<const KeepRule::Form> keeping_;
  // The open menu's note and the entries it shows, the film may change under them.
  QString menuFor_;
  std::vector<AnswerMenuEntry> menuShown_;
};

}  // namespace korvessan
