#pragma once

// One open film as last read from its store. Used on the main thread; the
// word-edge check and job cancellation run off it.

#include "core/model/Project.hpp"

#include <QObject>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace korvessan {

class ProjectStore;
class ToolRuntime;

class FilmModel : public QObject {
  Q_OBJECT
public:
  // A preview model: no store, no runtime, nothing runs.
  explicit FilmModel(QObject* parent = nullptr);
  // Opens the film folder; a failure is thrown and keeps nothing made so far.
  explicit FilmModel(const std::filesystem::path& url, QObject* parent = nullptr);
  ~FilmModel() override;

  bool isPreview() const { return isPreview_; }
  ToolRuntime* runtime() const { return runtime_.get(); }
  const std::optional<Project>& project() const { return project_; }
  const std::optional<std::string>& error() const { return error_; }

  // "New film" for an untitled film, the project's name, else "Film".
  std::string filmTitle() const;

  // Reads the film again; a store failure lands in `error`.
  void refresh(bool force);
  void startPolling();
  void close();
  bool isClosed() const { return closed_; }

Q_SIGNALS:
  void projectChanged();
  void errorChanged();

private:
  void setError(std::optional<std::string> text);

  bool isPreview_ = true;
  bool closed_ = false;
  std::shared_ptr<ToolRuntime> runtime_;
  std::optional<Project> project_;
  std::optional<std::string> error_;
};

}  // namespace korvessan
