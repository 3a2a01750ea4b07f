#pragma once

// An item of no size and no drawing that tells which window it is in: one
// report per move into, out of or between windows, each one main-loop turn
// after the move and in the order of the moves, so that a receiver may
// change its state from the report. A removal reports none.

#include <QPointer>
#include <QQuickItem>
#include <QWindow>

namespace korvessan {

class WindowReader : public QQuickItem {
  Q_OBJECT
public:
  explicit WindowReader(QQuickItem* parent = nullptr);
  int reports() const { return reports_; }

Q_SIGNALS:
  void windowReported(QWindow* window);

protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
  int reports_ = 0;
};

}  // namespace korvessan
