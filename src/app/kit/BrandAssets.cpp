#include "app/kit/BrandAssets.hpp"

#include "app/kit/BrandInstance.hpp"
#include "app/kit/Gate.hpp"
#include "app/kit/KitFonts.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include <QFontDatabase>

namespace korvessan::BrandAssets {

const QImage& mark() {
  static const QImage image = [] {
    QImage read(QString::fromStdString((KitFonts::resourcesFolder() / "BrandMark.png").string()));
    return read.isNull() ? read : read.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  }();
  return image;
}

const std::vector<Instance>& instances() {
  static const std::vector<Instance> all = {{100, 700}, {112, 700}, {120, 800}, {122, 800}, {125, 800}};
  return all;
}

std::vector<Instance> installedInstances() {
  std::vector<Instance> out;
  std::error_code ec;
  auto folder = KitFonts::resourcesFolder() / "fonts";
  for (const auto& i : instances())
    if (std::filesystem::is_regular_file(
            folder / ("Archivo-" + std::to_string(i.width) + "-" + std::to_string(i.weight) + ".ttf"), ec))
      out.push_back(i);
  return out;
}

Choice choose(double width, double weight, const std::vector<Instance>& installed) {
  Choice c;
  c.width = std::isfinite(width) ? std::clamp(width, 62.0, 125.0) : 125;
  c.weight = std::isfinite(weight) ? std::clamp(weight, 100.0, 900.0) : 800;
  double best = INFINITY;
  for (const auto& i : installed) {
    // A step of the width axis weighs as much as a step of the weight axis,
    // each over its whole range.
    double d = std::abs(i.width - c.width) / 63 + std::abs(i.weight - c.weight) / 800;
    if (d < best) {
      best = d;
      c.instance = i;
    }
  }
  return c;
}

std::optional<QString> madeFamily(double width, double weight) {
  static std::mutex lock;
  static std::map<std::pair<long, long>, std::optional<QString>> made;
  // A tenth of a per cent of width and a unit of weight: finer draws alike.
  const auto key = std::make_pair(std::lround(width * 10), std::lround(weight));
  std::lock_guard guard(lock);
  if (auto found = made.find(key); found != made.end()) return found->second;
  std::optional<QString> family;
  const double w = double(key.first) / 10, g = double(key.second);
  const QString name = QString("Archivo Instance %1 %2").arg(w).arg(g);
  if (auto font = BrandInstance::make(KitFonts::resourcesFolder() / "fonts" / variableFile, w, g, name.toStdString())) {
    const int id = QFontDatabase::addApplicationFontFromData(*font);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (families.contains(name)) family = name;
  }
  made[key] = family;
  return family;
}

QFont archivo(double size, double width, double weight) {
  static const std::vector<Instance> installed = installedInstances();
  auto c = choose(width, weight, installed);
  // The instance asked for, made from the variable font; else the nearest
  // of the static ones.
  if (auto family = madeFamily(c.width, c.weight)) {
    QFont f = Gate::uiFont(size, 400);
    f.setFamily(*family);
    return f;
  }
  if (!c.instance) return Gate::uiFont(size, 700);
  QFont f = Gate::uiFont(size, 400);
  f.setFamily(QString("Archivo %1 %2").arg(c.instance->width).arg(c.instance->weight));
  return f;
}

}  // namespace korvessan::BrandAssets
