#pragma once

// Whether a handed-over turnover waits for the director to start the editor
// (the pill reads exactly "Ready to cut") or the editor is reading the notes.

#include <QObject>
#include <QPointer>

#include <vector>

namespace korvessan {

class FilmModel;
struct EditorPillState;

class EditorWaitingModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  Q_PROPERTY(bool ready READ ready NOTIFY changed)

public:
  explicit EditorWaitingModel(QObject* parent = nullptr);
  QObject* film() const;
  void setFilm(QObject* film);
  bool ready() const;

  static bool readyFor(const EditorPillState& pill);

Q_SIGNALS:
  void filmChanged();
  void changed();

private:
  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
};

}  // namespace korvessan
