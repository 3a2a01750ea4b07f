/*
 * Turns a saved style into plain maps and lists for QML, and draws its example stills. of() walks
 * the style's parts one after another and formats each into display text, leaving out what it
 * can't read. The stills travel as file paths: StyleStill gets one through setFile(), decodes it
 * once into `image_`, and paint() then draws from that copy.
 */
#include "app/rooms/styles/StylePartsView.hpp"

#include "app/kit/QtText.hpp"
#include "app/rooms/styles/StyleLines.hpp"
#include "core/json/Coding.hpp"
#include "core/styles/VideoStudy.hpp"
#include "media/image/Vips.hpp"

#include <QJsonDocument>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <algorithm>

namespace korvessan {

namespace StylePartsView {

// Text without "://" is refused before parsing, because a bare word can pass as a relative URL.
// Strict parsing then turns down malformed text, and a scheme is required.
bool opensLink(const std::optional<std::string>& link) {
  if (!link || link->find("://") == std::string::npos) return false;
  const QUrl url(q(*link), QUrl::StrictMode);
  return url.isValid() && !url.scheme().isEmpty();
}

QVariantMap of(const Style& style) {
  QVariantList sections;
  for (const StyleSection& section : style.structure())
    sections.push_back(QVariantMap{{"name", q(section.name)},
                                   {"what", q(section.what)},
                                   {"time", q(StyleEditor::sectionTime(section).value_or(""))}});
  QVariantList examples;
  // The still's path is joined to the style's folder here, so that StyleStill can open it without
  // knowing the style.
  for (const StyleExample& example : style.examples())
    examples.push_back(QVariantMap{
        {"id", q(example.id)}, {"still", q((style.url / example.still).string())}, {"text", q(example.text)}});
  QVariantList layouts;
  for (const FrameLayout& layout : style.layouts()) {
    // Goes through JSON text so that QML receives the layout as an ordinary object. The label is
    // the layout's own name, or its plain label when the name is missing or empty.
    const std::string text = encodeText(layout);
    layouts.push_back(
        QVariantMap{{"layout", QJsonDocument::fromJson(QByteArray(text.data(), qsizetype(text.size()))).toVariant()},
                    {"label", q(layout.name && !layout.name->empty() ? *layout.name : layout.plainLabel())}});
  }
  QVariantList transitions;
  for (const StyleTransition& transition : style.transitions())
    transitions.push_back(
        QVariantMap{{"name", q(transition.name)}, {"line", q(StyleEditor::transitionLine(transition))}});
  QVariantList moves;
  for (const std::string& line : StyleEditor::moveLines(style.moves())) moves.push_back(q(line));
  QVariantList sources;
  for (const StyleSource& source : style.sources()) {
    std::string detail = source.by.value_or("");
    // The measurements are read back as a study, and its summary goes on a line under `by`, or
    // stands alone without one. If they don't read, only `by` is shown.
    if (source.measured) {
      if (auto study = VideoStudy::fromText(json::dump(*source.measured))) {
        if (!detail.empty()) detail += "\n";
        detail += study->summary();
      }
    }
    sources.push_back(QVariantMap{{"title", q(source.title)},
                                  {"detail", q(detail)},
                                  {"link", opensLink(source.link) ? q(*source.link) : QString()}});
  }
  const std::string line = style.contents.line();
  return {{"sections", sections},
          {"examples", examples},
          {"layouts", layouts},
          {"transitions", transitions},
          {"moves", moves},
          {"sources", sources},
          {"contents", q(line.empty() ? std::string("Nothing yet") : line)}};
}

}  // namespace StylePartsView

void StyleStill::setFile(const QString& file) {
  if (file == file_) return;
  file_ = file;
  // Dropped before reading, so a failed read can't leave the previous still on show.
  image_ = QImage();
  if (!file.isEmpty()) {
    try {
      vips::start();
      const vips::Image still = vips::Image::open(file.toStdString());
      const vips::Pixels pixels = still.scaled(still.width(), still.height());
      // The QImage constructor only borrows the buffer, which goes away with `pixels` at the end
      // of this block; copy() gives the image its own memory. Rows are packed at four bytes a
      // pixel, so a width of 100 makes a 400-byte row.
      image_ =
          QImage(pixels.rgba.data(), pixels.width, pixels.height, pixels.width * 4, QImage::Format_RGBA8888).copy();
    } catch (const std::exception&) {
      // The card's sunken fill stands in for a still that doesn't read.
    }
  }
  // Sent after a failed read as well, since `loaded` is notified by the same signal.
  Q_EMIT fileChanged();
  update();
}

void StyleStill::paint(QPainter* painter) {
  if (image_.isNull() || width() <= 0 || height() <= 0) return;
  // Scaled to fill: the larger of the two ratios, centred, the rest cut off.
  const double scale = std::max(width() / image_.width(), height() / image_.height());
  // A 400×200 still in a 100×100 item has ratios 0.25 and 0.5. The larger gives 200×100, placed at
  // x = -50, so 50 is cut off at each side.
  const QSizeF drawn(image_.width() * scale, image_.height() * scale);
  const QRectF target((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(), drawn.height());
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath corners;
  corners.addRoundedRect(QRectF(0, 0, width(), height()), 6, 6);
  painter->setRenderHint(QPainter::Antialiasing);
  // Has to be set before drawing: it rounds the corners and cuts the overflow.
  painter->setClipPath(corners);
  painter->drawImage(target, image_);
}

}  // namespace korvessan
