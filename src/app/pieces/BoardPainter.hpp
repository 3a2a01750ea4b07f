#pragma once

// The storyboard sketches of planned shots: flat shapes in the kit's text and
// surface colours, drawn in a board 160 units wide and 90 high.

#include "core/prep/PrepDocuments.hpp"

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

#include <optional>
#include <string_view>

class QPainter;

namespace korvessan {

namespace BoardPainter {

inline constexpr double boardWidth = 160;
inline constexpr double boardHeight = 90;

// Draws the sketch of `kind` and the mark of `move` into a painter already
// scaled to board units. Only push and pull draw a mark.
void draw(QPainter& painter, BoardKind kind, std::optional<ShotMove> move);
// What shows wherever a sketch leaves the board uncovered.
QColor ground();
// What the board shows, as it is spoken.
std::string_view description(BoardKind kind);

}  // namespace BoardPainter

// The sketch as a Qt Quick item on the sunken ground, scaled to fill it; the
// board's outline, gem and caption are the QML BoardView's.
class BoardSketch : public QQuickPaintedItem {
  Q_OBJECT
  // A BoardKind's name; anything else draws the empty board.
  Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
  // A ShotMove's name, or empty for none.
  Q_PROPERTY(QString move READ move WRITE setMove NOTIFY changed)
  Q_PROPERTY(QString description READ description NOTIFY changed)
  // The board is cut to a rounded rectangle of this radius, in points.
  Q_PROPERTY(double cornerRadius MEMBER cornerRadius_ NOTIFY changed)

public:
  explicit BoardSketch(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;
  QString kind() const;
  void setKind(const QString& name);
  QString move() const;
  void setMove(const QString& name);
  QString description() const;

  static void registerType();

Q_SIGNALS:
  void changed();

private:
  BoardKind kind_ = BoardKind::empty;
  std::optional<ShotMove> move_;
  double cornerRadius_ = 0;
};

}  // namespace korvessan
