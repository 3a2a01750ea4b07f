/*
 * Finds the resources folder and, from its fonts subfolder and a fixed set of system paths,
 * decides which font files are used. One function lists the files and another loads the brand ones
 * into Qt; both skip the same variable font, so a change to that filter must be made in both.
 */
#include "app/kit/KitFonts.hpp"

#include <QCoreApplication>
#include <QFontDatabase>

#include <algorithm>
#include <cstdlib>

namespace fs = std::filesystem;

namespace korvessan::KitFonts {

fs::path resourcesFolder() {
  // An unset or empty variable falls through; a set one is returned without checking that the
  // folder exists.
  if (const char* v = std::getenv("KORVESSAN_RESOURCES"); v && *v) return v;
  std::error_code ec;
  // applicationDirPath needs a living application object, so without one the installed folder is
  // not tried.
  if (QCoreApplication::instance()) {
    fs::path installed = fs::path(QCoreApplication::applicationDirPath().toStdString()) / "../share/korvessan";
    if (fs::is_directory(installed, ec)) return installed;
  }
  return KORVESSAN_SOURCE_RESOURCES;
}

std::vector<fs::path> files() {
  // Debian's packages: fonts-inter, fonts-jetbrains-mono,
  // fonts-material-design-icons-iconfont.
  static const char* const system[] = {
      "/usr/share/fonts/opentype/inter/Inter-Regular.otf",
      "/usr/share/fonts/opentype/inter/Inter-Medium.otf",
      "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf",
      "/usr/share/fonts/opentype/inter/Inter-Bold.otf",
      "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf",
      "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Medium.ttf",
      "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-SemiBold.ttf",
      "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Bold.ttf",
      "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
  };
  std::vector<fs::path> out;
  std::error_code ec;
  for (const char* f : system)
    if (fs::is_regular_file(f, ec)) out.emplace_back(f);
  fs::path brand = resourcesFolder() / "fonts";
  if (fs::is_directory(brand, ec)) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(brand, ec))
      if (entry.path().extension() == ".ttf" && entry.path().filename() != "Archivo-Variable.ttf")
        found.push_back(entry.path());
    // Directory iteration has no defined order; sorting keeps the result the same from run to run.
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

void registerBrandFonts() {
  static bool done = false;
  if (done) return;
  // Set before the loading, so a first call that finds no folder is not repeated later.
  done = true;
  std::error_code ec;
  fs::path brand = resourcesFolder() / "fonts";
  for (const auto& entry : fs::directory_iterator(brand, ec))
    // The variable font's instances are made as they are asked for.
    if (entry.path().extension() == ".ttf" && entry.path().filename() != "Archivo-Variable.ttf")
      QFontDatabase::addApplicationFont(QString::fromStdString(entry.path()));
}

}  // namespace korvessan::KitFonts
