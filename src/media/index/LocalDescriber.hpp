#pragma once

// Describes shots with the vision model on this computer, through the helper
// process of its repository: one shot per request, or up to eight one-frame
// shots in one batch request. It costs nothing, so no result has a spend.

#include "media/index/ShotDescriber.hpp"

#include <cstdint>
#include <string>

namespace korvessan {

class LocalDescriber : public ShotDescriber {
public:
  explicit LocalDescriber(std::string repo) : repo_(std::move(repo)) {}

  const std::string& repo() const { return repo_; }
  std::string engine() const override { return "mlx-vlm \u00B7 " + repo_; }
  int64_t concurrency() const override { return 1; }
  int64_t batchSize() const override { return 8; }
  DescribeResult describe(const DescribeRequest& request) override;
  std::vector<std::optional<DescribeResult>> describeBatch(const std::vector<DescribeRequest>& requests) override;
  // Arms the helper's idle stop.
  void finish() override;

private:
  std::string repo_;
};

}  // namespace korvessan
