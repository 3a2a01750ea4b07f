#include "app/models/FilmModel.hpp"

#include "core/KorvessanError.hpp"
#include "core/store/ProjectLibrary.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/KorvessanLog.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QThreadPool>

namespace korvessan {

FilmModel::FilmModel(QObject* parent) : QObject(parent) {}

FilmModel::FilmModel(const std::filesystem::path& url, QObject* parent) : QObject(parent), isPreview_(false) {
  auto store = std::make_shared<ProjectStore>(url);
  auto runtime = ToolRuntime::make(store);
  // The library learns of the film only once it really opened, so a failure
  // above leaves no trace of it.
  ProjectLibrary library;
  library.registerStore(*store);
  runtime_ = std::move(runtime);
  std::weak_ptr<ToolRuntime> weak = runtime_;
  QThreadPool::globalInstance()->start([weak] {
    if (auto r = weak.lock()) {
      try {
        r->checkWordEdges(std::nullopt);
      } catch (const std::exception& e) {
        KorvessanLog::warning(std::string("The word-edge check failed: ") + e.what(), "app");
      }
    }
  });
  refresh(true);
}

FilmModel::~FilmModel() = default;

std::string FilmModel::filmTitle() const {
  if (!project_) return "Film";
  if (project_->name.rfind("Untitled film", 0) == 0) return "New film";
  return project_->name;
}

void FilmModel::refresh(bool /*force*/) {
  if (!runtime_ || closed_) return;
  try {
    project_ = runtime_->store().read();
    setError(std::nullopt);
    Q_EMIT projectChanged();
  } catch (const std::exception& e) {
    setError(e.what());
  }
}

void FilmModel::startPolling() {}

void FilmModel::close() {
  closed_ = true;
  if (!runtime_) return;
  std::weak_ptr<ToolRuntime> weak = runtime_;
  QThreadPool::globalInstance()->start([weak] {
    if (auto r = weak.lock()) r->cancelAll();
  });
}

void FilmModel::setError(std::optional<std::string> text) {
  if (text == error_) return;
  error_ = std::move(text);
  Q_EMIT errorChanged();
}

}  // namespace korvessan
