#pragma once

// Describes shots with the vision model on this computer, through the helper
// process of its repository: one shot per request, or up to eight one-frame
// shots in one batch request. It costs nothing, so no result has a spend.

#include "media/index/ShotDescriber.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvessan {

// The conversation every describer has with its model: the prompt, how a
// reply reads as a look, and the two attempts of one shot (the second with
// the retry wording), which end in "description_invalid".
struct DescribeConversation {
  std::function<std::string(const std::string& words, bool retry, int64_t frames)> text;
  std::function<std::optional<ShotLook>(std::string_view reply)> parse;
  std::function<DescribeResult(const std::string& words, int64_t frames,
                               const std::function<std::string(const std::string& prompt)>& ask)>
      run;
  int64_t maxTokens = 160;
};

// The conversation the program's describers share.
DescribeConversation standardConversation();

class LocalDescriber : public ShotDescriber {
public:
  explicit LocalDescriber(std::string repo) : LocalDescriber(std::move(repo), standardConversation()) {}
  LocalDescriber(std::string repo, DescribeConversation conversation);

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
  DescribeConversation conversation_;
};

}  // namespace korvessan
