#pragma once

// The "Color" settings group's two shared preferences: the looks folder
// (shown with the home folder as "~") and whether camera log footage is
// converted before any look. Both are written to the shared settings at
// once, which the tool server reads too. In a preview nothing is written
// and the folder reads as the fixed default.

#include <QObject>
#include <QString>
#include <QUrl>

namespace korvessan {

class FootageColorState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool preview MEMBER preview_ NOTIFY changed)
  Q_PROPERTY(QString shownPath READ shownPath NOTIFY changed)
  Q_PROPERTY(QString expanded READ expanded NOTIFY changed)
  Q_PROPERTY(QUrl startFolder READ startFolder NOTIFY changed)
  Q_PROPERTY(bool convertLog READ convertLog WRITE setConvertLog NOTIFY changed)

public:
  static constexpr const char* previewPath = "~/Videos/Korvessan/Looks";

  using QObject::QObject;
  QString shownPath() const;
  QString expanded() const;
  QUrl startFolder() const { return QUrl::fromLocalFile(expanded()); }
  bool convertLog() const;
  void setConvertLog(bool on);
  // The folder the dialog chose: stored whole (no "~"), then made with its
  // Camera folder; a folder that can't be made leaves the choice stored.
  Q_INVOKABLE void choose(const QUrl& folder);
  // Shows the looks folder (made first) in the file manager, else opens it.
  Q_INVOKABLE void reveal();

Q_SIGNALS:
  void changed();

private:
  bool preview_ = false;
};

}  // namespace korvessan
