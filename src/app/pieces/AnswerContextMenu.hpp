#pragma once

// The context menu of an answered note as a plain list, worked out once each
// time the menu opens; the view shows it through its menu control.

#include "app/models/FilmModel.hpp"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <string>
#include <vector>

namespace korvessan {

struct AnswerMenuEntry {
  std::string title;  // empty for the divider
  bool shown = true;
  bool enabled = true;
  bool divider = false;
  std::function<void()> action;
};

std::vector<AnswerMenuEntry> answerContextMenu(FilmModel& model, const ReviewComment& note);

// The menu as its view reads it: `open` works the entries out for this
// opening and lists the shown ones as {title, enabled, divider}; `pick` runs
// the entry at that place of the last opening, if it was enabled.
class AnswerMenuView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY changed)
  Q_PROPERTY(QString noteID READ noteID WRITE setNoteID NOTIFY changed)

public:
  explicit AnswerMenuView(QObject* parent = nullptr) : QObject(parent) {}
  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  QString noteID() const { return noteID_; }
  void setNoteID(const QString& id);

  Q_INVOKABLE QVariantList open();
  Q_INVOKABLE void pick(int index);

Q_SIGNALS:
  void changed();

private:
  QPointer<FilmModel> film_;
  QString noteID_;
  std::vector<AnswerMenuEntry> shown_;
};

}  // namespace korvessan
