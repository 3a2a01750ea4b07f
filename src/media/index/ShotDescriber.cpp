/*
 * Describes requests in turn and keeps results in step with them, so an answer refused as
 * "description_invalid" costs its own entry and not the whole batch.
 */
#include "media/index/ShotDescriber.hpp"

#include "core/KorvessanError.hpp"

namespace korvessan {

std::vector<std::optional<DescribeResult>> ShotDescriber::describeBatch(const std::vector<DescribeRequest>& requests) {
  std::vector<std::optional<DescribeResult>> out;
  for (const DescribeRequest& request : requests) {
    try {
      out.push_back(describe(request));
    } catch (const KorvessanError& e) {
      if (e.code() != "description_invalid") throw;
      out.push_back(std::nullopt);
    }
  }
  return out;
}

}  // namespace korvessan
