#pragma once

// The brief's style question: the field showing the film's chosen style,
// the styles offered, and the line offering the styles folder's newer
// version of the film's copy.

#include "core/styles/Style.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

namespace korvessan {

class FilmModel;

namespace BriefStyle {

// Whether the folder's version is worth offering: the bound id is the copy's
// and the folder's is more than a second newer.
bool offersNewer(const Style& current, const std::optional<Style>& copy, const std::optional<std::string>& bound);

}  // namespace BriefStyle

class BriefStylePickerModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY changed)
  // The brief's style id as the form holds it; "" for none.
  Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY changed)
  Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY changed)
  // "<name> has changed since this film took it."; empty when hidden.
  Q_PROPERTY(QString newerLine READ newerLine NOTIFY changed)
  // Off while a video is being prepared for the editor.
  Q_PROPERTY(bool canFromVideo READ canFromVideo NOTIFY changed)

public:
  explicit BriefStylePickerModel(QObject* parent = nullptr) : QObject(parent) {}

  QObject* film() const;
  void setFilm(QObject* film);
  QString style() const { return QString::fromStdString(style_.value_or("")); }
  void setStyle(const QString& id);
  bool hasCurrent() const { return current().has_value(); }
  QString title() const;
  QString subtitle() const;
  QString accessibleValue() const;
  QString newerLine() const;
  bool canFromVideo() const;

  // Reads the styles again: the samples in a preview, else the styles folder.
  Q_INVOKABLE void reload();
  // Takes the folder's version of the film's style into the film.
  Q_INVOKABLE void useNewVersion();
  Q_INVOKABLE void openYourStyles();

  const std::vector<Style>& styles() const { return styles_; }

Q_SIGNALS:
  void changed();

private:
  std::optional<Style> current() const;
  QPointer<FilmModel> film_;
  std::vector<QMetaObject::Connection> links_;
  std::optional<std::string> style_;
  std::vector<Style> styles_;
  std::vector<int> styleRuns_;  // the states of the film's style runs, as last seen
};

}  // namespace korvessan
