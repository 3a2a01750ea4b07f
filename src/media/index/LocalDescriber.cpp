/*
 * Turns describe requests into calls on the shared helper of one repository. A single shot goes
 * through DescribePrompt::run, which supplies the prompts and judges the answers. A batch goes out
 * as one helper request when its shape allows, and whatever comes back unusable is asked again on
 * the single path.
 */
#include "media/index/LocalDescriber.hpp"

#include "core/KorvessanError.hpp"
#include "media/index/DescribePrompt.hpp"
#include "media/index/LocalVisionHelper.hpp"

namespace korvessan {

DescribeResult LocalDescriber::describe(const DescribeRequest& request) {
  std::shared_ptr<LocalVisionHelper> helper = LocalVisionHelper::shared(repo_);
  DescribeResult result =
      DescribePrompt::run(request.words, int64_t(request.images.size()), [&](const std::string& prompt) {
        return DescribePrompt::Answer{helper->ask(request.images, prompt, DescribePrompt::maxTokens), std::nullopt};
      });
  result.spend.reset();
  return result;
}

std::vector<std::optional<DescribeResult>> LocalDescriber::describeBatch(const std::vector<DescribeRequest>& requests) {
  std::vector<std::optional<DescribeResult>> out;
  if (requests.empty()) return out;
  // An invalid description costs just its own slot, which stays empty. Other errors leave the
  // whole batch.
  auto alone = [&](const DescribeRequest& request) -> std::optional<DescribeResult> {
    try {
      return describe(request);
    } catch (const KorvessanError& e) {
      if (e.code() != "description_invalid") throw;
      return std::nullopt;
    }
  };
  // The joint request takes exactly one image per shot and needs at least two shots. One request
  // with three images, or a mix of one and three, is described shot by shot.
  bool oneFrameEach = requests.size() >= 2;
  for (const DescribeRequest& request : requests) oneFrameEach = oneFrameEach && request.images.size() == 1;
  if (!oneFrameEach) {
    for (const DescribeRequest& request : requests) out.push_back(alone(request));
    return out;
  }
  std::vector<std::pair<std::filesystem::path, std::string>> pairs;
  for (const DescribeRequest& request : requests)
    pairs.emplace_back(request.images.front(), DescribePrompt::text(request.words, false, 1));
  // askBatch keeps the order, so texts[i] answers requests[i].
  std::vector<std::string> texts = LocalVisionHelper::shared(repo_)->askBatch(pairs, DescribePrompt::maxTokens);
  for (size_t i = 0; i < requests.size(); ++i) {
    // A text that isn't a look is asked again alone, both attempts.
    if (std::optional<ShotLook> look = DescribePrompt::parse(texts[i]))
      out.push_back(DescribeResult{std::move(*look), std::nullopt});
    else
      out.push_back(alone(requests[i]));
  }
  return out;
}

void LocalDescriber::finish() {
  LocalVisionHelper::shared(repo_)->scheduleStop();
}

}  // namespace korvessan
