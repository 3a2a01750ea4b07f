#pragma once

#include <QFont>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

namespace korvessan::BrandAssets {

// The brand mark, "BrandMark.png" at the top of the resources; a null image
// when it is missing or unreadable. Read once.
const QImage& mark();

// The brand typeface ships as static instances, one per (width, weight).
struct Instance {
  int width;
  int weight;
  friend bool operator==(const Instance&, const Instance&) = default;
};
const std::vector<Instance>& instances();
// The instances whose files are there.
std::vector<Instance> installedInstances();

struct Choice {
  double width;                      // 62...125; not a number: 125
  double weight;                     // 100...900; not finite: 800
  std::optional<Instance> instance;  // the nearest installed one
};
Choice choose(double width, double weight, const std::vector<Instance>& installed);

// The brand's variable typeface, from which an instance is made for each
// width and weight asked for.
inline constexpr const char* variableFile = "Archivo-Variable.ttf";
// The family of the instance made at that width and weight (registered the
// first time it is asked for); none without the variable font or when the
// instancer refuses it.
std::optional<QString> madeFamily(double width, double weight);

// The brand font at a size in device-independent pixels, at the width (62 to
// 125) and weight (100 to 900) asked for; without the variable font, the
// nearest static instance; without those either, the UI font's bold.
QFont archivo(double size, double width, double weight);

}  // namespace korvessan::BrandAssets
