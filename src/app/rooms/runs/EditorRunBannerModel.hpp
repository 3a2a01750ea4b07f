#pragma once

// The film window's banner for the editor's runs: a run paused when the
// application quit, or a failed run the cut room isn't already showing.
// `kind` is "paused", "failed" or empty for no banner.

#include <QObject>
#include <QPointer>

#include <vector>

namespace korvessan {

class FilmModel;

class EditorRunBannerModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  Q_PROPERTY(QString kind READ kind NOTIFY changed)
  Q_PROPERTY(QString icon READ icon NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString detail READ detail NOTIFY changed)

public:
  explicit EditorRunBannerModel(QObject* parent = nullptr);

  QObject* film() const;
  void setFilm(QObject* film);
  QString kind() const;
  QString icon() const;
  QString title() const;
  QString detail() const;

Q_SIGNALS:
  void filmChanged();
  void changed();

private:
  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
};

}  // namespace korvessan
