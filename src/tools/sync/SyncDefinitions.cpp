// The family's tool definitions, apart from its handlers so the tool
// server lists them without the code (and the libraries) behind them.
#include "tools/catalog/SchemaBlocks.hpp"
#include "tools/catalog/ToolCatalog.hpp"

namespace korvessan {

namespace ToolCatalog {

const std::vector<ToolDefinition>& syncDefinitions() {
  static const std::vector<ToolDefinition> list = [] {
    return std::vector<ToolDefinition>{
        {"korvessan_sync_takes",
         "Find takes that recorded the same moment (two cameras, a camera and a screen recording, a camera and a sound "
         "recorder) by matching their sound, on this computer. Returns a job (poll korvessan_job); Korvessan runs it "
         "by itself when footage arrives. The result is korvessan_dailies › syncGroups: each group's soundAssetID is "
         "the take whose sound the cut uses, and each take's offset puts it on that take's clock (sound time = take "
         "time + offset). Takes that don't share sound are never linked. force compares every take again.",
         record({{"force", boolean()}}, {}), false}};
  }();
  return list;
}

}  // namespace ToolCatalog

}  // namespace korvessan
