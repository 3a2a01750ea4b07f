#pragma once

// What the Dailies search panel reads and does: the query, the two filters,
// the count and still-looking lines, the no-results state and the results
// grouped by scene as cards. The search state itself lives on the film's
// index model; this only reads it, writes the query and filters, and asks it
// to search, clear or open a hit.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace korvessan {

class FilmModel;

class DailiesSearchModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ filmObject WRITE setFilmObject NOTIFY filmChanged)
  // The Dailies preview value; only its placeholder pictures are read.
  Q_PROPERTY(QVariantMap preview READ preview WRITE setPreview NOTIFY changed)
  Q_PROPERTY(bool previewFilm READ previewFilm NOTIFY filmChanged)
  Q_PROPERTY(QString query READ query NOTIFY changed)
  Q_PROPERTY(bool circledOnly READ circledOnly NOTIFY changed)
  Q_PROPERTY(bool wordsOnly READ wordsOnly NOTIFY changed)
  Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
  Q_PROPERTY(int stillLooking READ stillLooking NOTIFY changed)
  Q_PROPERTY(bool showsStillLooking READ showsStillLooking NOTIFY changed)
  // "none" (nothing searched), "empty" (no results) or "results".
  Q_PROPERTY(QString resultState READ resultState NOTIFY changed)
  Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
  Q_PROPERTY(int searchFocus READ searchFocus NOTIFY searchFocusChanged)

public:
  using QObject::QObject;

  QObject* filmObject() const;
  void setFilmObject(QObject* film);
  void setFilm(FilmModel* film);
  QVariantMap preview() const { return preview_; }
  void setPreview(const QVariantMap& value);
  bool previewFilm() const;

  QString query() const;
  bool circledOnly() const;
  bool wordsOnly() const;
  QString countLine() const;
  int stillLooking() const;
  bool showsStillLooking() const;
  QString resultState() const;
  QString emptyMessage() const;
  QVariantList groups() const;
  int searchFocus() const;

  // Typing: the query changes, words-only ends, and the search waits its pause.
  Q_INVOKABLE void type(const QString& text);
  Q_INVOKABLE void setCircled(bool on);
  Q_INVOKABLE void searchWordsOnly();
  // The first hit of the first group, if any.
  Q_INVOKABLE void openFirst();
  Q_INVOKABLE void open(const QString& shotID);
  Q_INVOKABLE void clear();

Q_SIGNALS:
  void filmChanged();
  void changed();
  void searchFocusChanged();

private:
  QPointer<FilmModel> film_;
  QVariantMap preview_;
  std::vector<QMetaObject::Connection> connections_;
};

}  // namespace korvessan
