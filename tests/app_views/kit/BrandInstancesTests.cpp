// The brand typeface at any width and weight: each instance the program asks
// for is made from the variable font as it runs, and its glyphs' advances are
// those fontTools' own instancer gives at the same axes.
#include "app/kit/BrandAssets.hpp"
#include "app/kit/KitFonts.hpp"
#include "core/support/ChildProcesses.hpp"

#include <QFontMetricsF>
#include <QRawFont>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace korvessan::testing {
namespace {

// The advance of each character, in font units, by fontTools' instancer at
// the axes given.
std::vector<double> oracleAdvances(double width, double weight, const std::string& text) {
  ChildLaunch how;
  how.program = "/usr/bin/python3";
  how.arguments = {"-c",
                   "import sys\nfrom fontTools.ttLib import TTFont\nfrom fontTools.varLib import instancer\n"
                   "f = instancer.instantiateVariableFont(TTFont(sys.argv[1]), "
                   "{'wdth': float(sys.argv[2]), 'wght': float(sys.argv[3])})\n"
                   "cmap = f.getBestCmap()\n"
                   "print(f['head'].unitsPerEm, *[f['hmtx'][cmap[ord(c)]][0] for c in sys.argv[4]])",
                   (KitFonts::resourcesFolder() / "fonts" / BrandAssets::variableFile).string(),
                   std::to_string(width),
                   std::to_string(weight),
                   text};
  ChildRun run = ChildProcesses::run(how);
  EXPECT_EQ(run.termination.status, 0) << run.errors;
  std::istringstream in(run.output);
  std::vector<double> out;
  for (double v; in >> v;) out.push_back(v);
  return out;
}

TEST(BrandInstances, EveryWidthAndWeightAskedForIsItsOwnInstanceAsFontToolsMakesIt) {
  const std::string text = "KorvessanWH";
  struct Case {
    double width, weight;
  };
  std::vector<double> narrowest, widest;
  for (const Case& c : {Case{62, 100}, Case{116, 800}, Case{125, 900}, Case{100, 350}}) {
    SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.weight));
    const auto family = BrandAssets::madeFamily(c.width, c.weight);
    ASSERT_TRUE(family) << "no instance made";
    const std::vector<double> expected = oracleAdvances(c.width, c.weight, text);
    ASSERT_EQ(expected.size(), text.size() + 1);
    const double unitsPerEm = expected[0];
    // At a pixel size of the em, a pixel is a font unit.
    QFont font = BrandAssets::archivo(unitsPerEm, c.width, c.weight);
    EXPECT_EQ(font.family(), *family);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(raw.familyName(), *family);
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromStdString(text));
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    ASSERT_EQ(advances.size(), qsizetype(text.size()));
    std::vector<double> seen;
    for (qsizetype i = 0; i < advances.size(); ++i) {
      seen.push_back(advances[i].x());
      EXPECT_NEAR(advances[i].x(), expected[size_t(i) + 1], 1.0) << text[size_t(i)];
    }
    if (c.width == 62) narrowest = seen;
    if (c.width == 125) widest = seen;
  }
  // Not one static face for all: the narrowest and widest differ.
  ASSERT_FALSE(narrowest.empty() || widest.empty());
  EXPECT_LT(narrowest[0] * 1.3, widest[0]);
  // The same width and weight is the same instance, made once.
  EXPECT_EQ(BrandAssets::madeFamily(116, 800), BrandAssets::madeFamily(116.01, 800.2));
}

}  // namespace
}  // namespace korvessan::testing
