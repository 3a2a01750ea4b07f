#pragma once

// What a saved style holds besides its words, as the style page lists it:
// how a film runs, example stills, layouts, transitions, moves, the videos
// it was learnt from and its folder's contents. Read-only.

#include "core/styles/Style.hpp"

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariantMap>

namespace korvessan {

namespace StylePartsView {

// {sections: [{name, what, time}], examples: [{id, still (absolute), text}],
//  layouts: [{layout (JSON object), label}], transitions: [{name, line}],
//  moves: [line], sources: [{title, detail, link ("" for no button)}],
//  contents: the folder's line, else "Nothing yet"}
QVariantMap of(const Style& style);
// A source's link that earns a button: holds "://" and reads as a URL.
bool opensLink(const std::optional<std::string>& link);

}  // namespace StylePartsView

// An example still read through libvips, scaled to fill and centred; a
// still that is missing or doesn't read draws nothing (the card's fill shows).
class StyleStill : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(QString file READ file WRITE setFile NOTIFY fileChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY fileChanged)

public:
  explicit StyleStill(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) {}
  QString file() const { return file_; }
  void setFile(const QString& file);
  bool loaded() const { return !image_.isNull(); }
  void paint(QPainter* painter) override;

Q_SIGNALS:
  void fileChanged();

private:
  QString file_;
  QImage image_;
};

}  // namespace korvessan
