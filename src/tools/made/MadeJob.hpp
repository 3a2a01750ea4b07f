#pragma once

// The work of one make job: each asked-for way made in turn by the request's
// version (the next routed version when one turns the content down), the
// pictures looked at, every file brought into the film with its record, and
// the reserved spend settled with what the service charged.

#include "core/made/MadeCheck.hpp"
#include "tools/made/MadeRequest.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvessan {

class ProjectStore;
struct MediaAsset;

// The service was paid for a piece that then failed: the ledger keeps the charge.
struct PaidThenFailed : std::exception {
  PaidThenFailed(std::exception_ptr underlying_, std::optional<double> cost_)
      : underlying(std::move(underlying_)), cost(cost_) {}
  const char* what() const noexcept override;
  std::exception_ptr underlying;
  std::optional<double> cost;
};

// Spending must stop; `result` is the job's answer.
struct SpendStopped : std::exception {
  explicit SpendStopped(JSONValue result_) : result(std::move(result_)) {}
  const char* what() const noexcept override { return "Spending stopped."; }
  JSONValue result;
};

class MadeJob {
public:
  struct Piece {
    std::filesystem::path url;
    std::optional<double> cost;
    int64_t way = 1;
    std::optional<std::string> sharpenedFrom;
  };

  MadeJob(ToolRuntime& runtime, MadeRequest request, ToolRuntime::JobContext& job);

  JSONValue perform();

  // What made files are named by; tests may draw the same name twice.
  using Namer = std::function<std::string(MadeKind, std::string_view asked, std::string_view ext)>;
  static Namer& namer();

  // How a made file reaches the film's import tool; tests may put a busy film in between.
  using Importer = std::function<ToolResponse(ToolRuntime&, const JSONValue& arguments)>;
  static Importer& importer();

  // A movie's displayed picture size; none when it has no picture or can't be read.
  static std::optional<MadeProcessing::Size> videoSize(const std::filesystem::path& file);
  // "4.5 s", "12 s", "8 s".
  static std::string seconds(double length);
  // The upscale factor asked of the service: cut height over take height,
  // one decimal, 1.5 to 3.0.
  static double upscaleFactor(int64_t cutHeight, int64_t takeHeight);

private:
  void progress(const std::string& phase, std::optional<double> fraction);
  // The job's own cancellation.
  static std::stop_token stop();
  Piece makeWay(const std::string& label);
  void fallBack(std::exception_ptr failure, double spent, int64_t made);
  JSONValue ended(std::exception_ptr failure, double spent, bool anyPieces);

  // A new file in the made folder that replaces nothing: `produce` writes a
  // hidden file beside it, which is then moved in under a name no file has,
  // a fresh one drawn on a clash.
  std::filesystem::path place(MadeKind kind, const std::string& asked, const std::string& ext,
                              const std::function<void(const std::filesystem::path&)>& produce);
  // A fresh name in the cache's made folder for a file the make needs only
  // on its way; its user holds it as a `PartialFile`, so the file goes
  // however the make ends.
  std::filesystem::path scratchFile(const std::string& ext) const;

  Piece sharpenHere();
  Piece makeSlowMotion();
  Piece makeStill(const std::string& label);
  Piece makeVoice(const std::string& label);
  Piece makeEffect(const std::string& label);
  Piece makeAudio(const std::string& label);
  Piece makeShot(const std::string& label);
  std::pair<std::filesystem::path, std::optional<std::string>> finish(const std::filesystem::path& shot,
                                                                      const std::string& label);
  bool sharpeningReady(MadeProcessing::Size size);
  JSONValue references();
  MediaAsset importMade(const std::filesystem::path& file);

  ToolRuntime& runtime_;
  ProjectStore& store_;
  MadeRequest request_;
  ToolRuntime::JobContext& job_;
  std::filesystem::path folder_;
  std::filesystem::path scratch_;
};

}  // namespace korvessan
