#pragma once

// Settings › Library: what the library holds, the director's techniques and
// the three folders it lives in. In sample mode the counts, techniques and
// paths are fixed and nothing is read or shown in the file manager.

#include "core/styles/Technique.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <filesystem>

namespace korvessan {

class LibraryPane : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool preview MEMBER preview_ NOTIFY changed)
  Q_PROPERTY(QString summary READ summaryText NOTIFY changed)
  Q_PROPERTY(QVariantList folders READ folders NOTIFY changed)
  Q_PROPERTY(QVariantList techniques READ techniqueRows NOTIFY changed)
public:
  using QObject::QObject;

  struct Counts {
    int songs = 0;
    int sounds = 0;
    int images = 0;
  };
  // "2 songs · 1 image, and every transition, move and effect, with a preview of each."
  static std::string summary(const Counts& counts);
  // "Transition · 2 variants · from “Title” by Author".
  static std::string line(const Technique& technique);
  // Songs, the sounds in no song, and images, of both shelves now.
  static Counts count();
  // A path with the home folder written "~".
  static QString shown(const std::filesystem::path& path);

  // Counts and techniques read again (the samples in sample mode).
  Q_INVOKABLE void load();
  // Makes the folder when missing, then shows it in the file manager.
  Q_INVOKABLE void showFolder(const QString& path);

Q_SIGNALS:
  void changed();

private:
  QString summaryText() const;
  QVariantList folders() const;
  QVariantList techniqueRows() const;

  bool preview_ = false;
  Counts counts_;
  std::vector<Technique> techniques_;
};

}  // namespace korvessan
