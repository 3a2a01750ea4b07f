#pragma once

// The picking state every take grid owns (picked takes, the anchor of ranges
// and arrows, select mode, the open move picker) and the rules that change
// it: clicks with their modifiers, the arrow keys, the single keys, Escape
// and Select All, and the text a dragged card carries. The scene grid and
// the bins hold one `DailiesGridKeys` each and give it their reading order.

#include "app/models/DailiesPreview.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

struct DailiesPicking {
  std::set<std::string> selection;
  std::optional<std::string> anchor;
  bool selecting = false;
  bool showMove = false;
  bool operator==(const DailiesPicking&) const = default;
};

namespace DailiesGrid {

// The members of `order` that are picked, in grid order.
std::vector<std::string> picked(const DailiesPicking& state, const std::vector<std::string>& order);
// A click on a card; answers whether the take opens (a plain click outside select mode).
bool click(DailiesPicking& state, const std::vector<std::string>& order, const std::string& id, bool shift,
           bool command);
// What a dragged card carries: the shown picked takes a line each when it is picked, else itself.
std::string payload(const DailiesPicking& state, const std::vector<std::string>& order, const std::string& id);
// An arrow key: step ±1 across, ±columns up and down.
void arrow(DailiesPicking& state, const std::vector<std::string>& order, int step);
void selectAll(DailiesPicking& state, const std::vector<std::string>& order);
// Answers whether Escape was taken.
bool escape(DailiesPicking& state, bool textFocus);
// The select button: flips select mode, nothing picked either way.
void toggleSelecting(DailiesPicking& state);

enum class KeyAction { none, open, circle, unusable, move };
struct KeyDecision {
  KeyAction action = KeyAction::none;
  std::vector<std::string> ids;  // the take to open, or the picked takes
  bool operator==(const KeyDecision&) const = default;
};
// A single key (its text) or Space/Return (`openKey`); `modifiersAllowed`
// false when a modifier other than Shift alone is held. Ignored presses pass
// on to the window.
KeyDecision key(const DailiesPicking& state, const std::vector<std::string>& order, const std::string& text,
                bool openKey, bool modifiersAllowed, bool textFocus);

}  // namespace DailiesGrid

// The picking state as the grid views bind it, and the keys acting on the film.
class DailiesGridKeys : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY filmChanged)
  // The frozen state a snapshot hands in; its picked take becomes the selection.
  Q_PROPERTY(QVariantMap preview READ previewMap WRITE setPreviewMap NOTIFY changed)
  Q_PROPERTY(QStringList selection READ selectionList NOTIFY pickingChanged)
  Q_PROPERTY(QString anchor READ anchorText NOTIFY pickingChanged)
  Q_PROPERTY(bool selecting READ selecting NOTIFY pickingChanged)
  Q_PROPERTY(bool showMove READ showMove WRITE setShowMove NOTIFY pickingChanged)
  // The picked takes the grid shows, in its order.
  Q_PROPERTY(QStringList pickedShown READ pickedShown NOTIFY barChanged)
  Q_PROPERTY(QStringList order READ orderList NOTIFY changed)
  // The bar at the grid's foot: visible, title, mono, dimmed, circle/watch/
  // move/usable labels, keys and enabled flags.
  Q_PROPERTY(QVariantMap bar READ bar NOTIFY barChanged)
  // The move picker's title and rows: {id, title, guess} then "Unsorted".
  Q_PROPERTY(QString moveTitle READ moveTitle NOTIFY barChanged)
  Q_PROPERTY(QVariantList moveRows READ moveRows NOTIFY barChanged)
  // Counts the film's reloads and the grid's changes, so a card's texts read
  // again while the cards themselves stay (their hover and drawing with them).
  Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
  explicit DailiesGridKeys(QObject* parent = nullptr);

  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  FilmModel* film() const { return film_; }
  QVariantMap previewMap() const { return preview_.toVariant(); }
  void setPreviewMap(const QVariantMap& value);
  const DailiesPreview& frozen() const { return preview_; }

  const DailiesPicking& picking() const { return picking_; }
  void setPicking(DailiesPicking state);
  QStringList selectionList() const;
  QString anchorText() const { return QString::fromStdString(picking_.anchor.value_or("")); }
  bool selecting() const { return picking_.selecting; }
  bool showMove() const { return picking_.showMove; }
  void setShowMove(bool on);
  QStringList pickedShown() const;
  QStringList orderList() const;
  QVariantMap bar() const;
  QString moveTitle() const;
  QVariantList moveRows() const;
  int revision() const { return revision_; }
  // One card's fields by take id, the picking state left to the views.
  Q_INVOKABLE virtual QVariantMap card(const QString& id) const;

  // The grid's reading order; the scene grid and the bins say what it is.
  virtual std::vector<std::string> order() const = 0;
  // Whether the grid has any take at all, whatever it shows.
  virtual bool available() const { return !order().empty(); }
  virtual int columns() const = 0;

  // A click with the modifiers held: answers whether the take opened.
  Q_INVOKABLE bool click(const QString& id, bool shift, bool command);
  Q_INVOKABLE QString payload(const QString& id) const;
  // Qt key codes; answers whether the press was taken.
  Q_INVOKABLE bool arrowKey(int key);
  Q_INVOKABLE bool keyPress(int key, const QString& text, int modifiers);
  Q_INVOKABLE bool escape();
  Q_INVOKABLE void selectAll();
  Q_INVOKABLE void toggleSelecting();
  // The bar's buttons.
  Q_INVOKABLE void circlePicked();
  Q_INVOKABLE void usablePicked();
  Q_INVOKABLE void openPicked();
  // A move picker row: a scene id, or empty for "Unsorted"; closes the picker.
  Q_INVOKABLE void moveTo(const QString& sceneID);
  // One take's own circle, mark and opening (the card's number and actions).
  Q_INVOKABLE void setCircle(const QString& id, bool circled);
  Q_INVOKABLE void setUnusable(const QString& id, bool unusable);
  Q_INVOKABLE void openTake(const QString& id);
  // A frozen preview's picked take; anchor and mode stay.
  void pickOnly(const std::string& id);

Q_SIGNALS:
  void filmChanged();
  void pickingChanged();
  // The takes shown or their texts; picking alone leaves the cards in place.
  void changed();
  void barChanged();
  // The blocks or the takes they hold changed, not only their texts.
  void layoutChanged();
  void opened(const QString& id);

protected:
  QPointer<FilmModel> film_;
  DailiesPreview preview_;

private:
  DailiesPicking picking_;
  QMetaObject::Connection derived_;
  int revision_ = 0;
};

// The bar's decisions over the film's dailies, for tests and the views.
namespace DailiesSelectionBar {
QVariantMap bar(const FilmModel& film, const std::vector<std::string>& ids, bool available, bool selecting);
}

// The move picker's title and rows for those ids.
namespace DailiesMovePicker {
std::string title(size_t count);
QVariantList rows(const FilmModel& film, const std::vector<std::string>& ids);
}  // namespace DailiesMovePicker

}  // namespace korvessan
