#pragma once

// The sheet that makes a style from videos the director admires: its rows
// of links and files, which of them name a video, and whether the input may
// be handed to the film model. QML shows it through StyleFromVideoModel.

#include "app/models/ReferenceVideo.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

namespace StyleFromVideo {

// Any web link: http or https with a host, spaces round it allowed.
bool isWebLink(const std::string& link);
// The rows that name a video, as they stand (links untrimmed).
std::vector<StyleVideo> chosen(const std::vector<StyleVideo>& rows);
// Something chosen, and every other row a file, a web link or empty as typed.
bool ready(const std::vector<StyleVideo>& rows);
// Without the row; the last row gives way to a fresh empty one.
std::vector<StyleVideo> removed(const std::vector<StyleVideo>& rows, const std::string& id);
inline constexpr size_t mostRows = 3;

}  // namespace StyleFromVideo

class StyleFromVideoModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY filmChanged)
  // [{id, link, isFile, name, removable}], in the order shown. Typing in a
  // row tells only `changed`, so the row being typed in stays as it is.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  Q_PROPERTY(QString videosLabel READ videosLabel NOTIFY changed)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  // Ready, and the film isn't preparing videos already.
  Q_PROPERTY(bool canMake READ canMake NOTIFY changed)
  Q_PROPERTY(QString ask READ ask WRITE setAsk NOTIFY changed)

public:
  explicit StyleFromVideoModel(QObject* parent = nullptr);

  QObject* film() const;
  void setFilm(QObject* film);
  QVariantList rows() const;
  QString videosLabel() const;
  bool canAdd() const;
  bool ready() const;
  bool canMake() const;
  QString ask() const { return QString::fromStdString(ask_); }
  void setAsk(const QString& ask);

  // A presenter's starting row: a link when the path holds "://", else a file.
  Q_INVOKABLE void startWith(const QString& path, const QString& ask);
  Q_INVOKABLE void setLink(const QString& id, const QString& link);
  Q_INVOKABLE void setFile(const QString& id, const QUrl& file);
  Q_INVOKABLE void add();
  Q_INVOKABLE void remove(const QString& id);
  // Hands the chosen videos and the trimmed ask to the film; answers whether
  // it did (the sheet then closes).
  Q_INVOKABLE bool make();

  const std::vector<StyleVideo>& videos() const { return videos_; }

Q_SIGNALS:
  void filmChanged();
  void changed();
  void rowsChanged();

private:
  QPointer<FilmModel> film_;
  QMetaObject::Connection learning_;
  std::vector<StyleVideo> videos_{StyleVideo::ofLink("")};
  std::string ask_;
};

}  // namespace korvessan
