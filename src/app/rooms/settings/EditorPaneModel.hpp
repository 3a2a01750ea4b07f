#pragma once

// The Editor pane's latitude cards: their texts, which one the stored
// "defaultLatitude" selects, and the choice reaching the open film.

#include <QObject>
#include <QString>
#include <QVariantList>

namespace korvessan {

class EditorPaneModel : public QObject {
  Q_OBJECT
  // {value, title, description} in the order exact, faithful, free.
  Q_PROPERTY(QVariantList cards READ cards CONSTANT)
  // The stored text as written: unknown text selects no card.
  Q_PROPERTY(QString latitude READ latitude NOTIFY changed)
  // "Cut Feeling notes two ways" can't change under "exact".
  Q_PROPERTY(bool twoWaysEnabled READ twoWaysEnabled NOTIFY changed)

public:
  explicit EditorPaneModel(QObject* parent = nullptr);

  static QVariantList cards();
  QString latitude() const;
  bool twoWaysEnabled() const;

  // `film`: the open film's model, or nothing. Unknown values change nothing.
  Q_INVOKABLE void choose(const QString& latitude, QObject* film);

Q_SIGNALS:
  void changed();
};

}  // namespace korvessan
