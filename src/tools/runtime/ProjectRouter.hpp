#pragma once

// Between the tool server and the films: checks every call's arguments,
// answers the three tools that list, create and open films, and hands every
// other call to the one runtime of the film it names. A router made for one
// film serves that film only.

#include "tools/runtime/ToolRuntime.hpp"
#include "tools/server/ToolRouter.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace korvessan {

class ProjectLibrary;

class ProjectRouter : public ToolRouter {
public:
  // With a runtime the router is bound to its film (and registers it in the
  // library); without a library the default one is opened. The library is
  // the list of films, not the films: one that can't be opened or written
  // keeps no film from opening or answering (the log says why), and only
  // the list of films answers its error. One another program holds is
  // waited for within the one limit a film's open shares with it; past it,
  // a film made then is made but its making answers that it isn't listed
  // yet, and the films it kept out are listed at the next call that reaches it.
  ProjectRouter(std::shared_ptr<ToolRuntime> runtime, std::shared_ptr<ProjectLibrary> library);
  ~ProjectRouter() override;

  ToolResponse invoke(const std::string& name, const JSONValue& arguments) override;
  // The film the call names, while the film is opened by another call or a
  // call on it waits for another program's lock; the film library, for a
  // call that lists films there, while the same holds of the library.
  std::optional<CallPlace> place(const std::string& name, const JSONValue& arguments) override;
  // Cancels the jobs of every film this router opened and waits a little for
  // them to record their end.
  void cancelAll() override;

  // The cached runtime of a film folder, if any (for tests and the host).
  std::shared_ptr<ToolRuntime> cached(const std::filesystem::path& film);

private:
  ToolResponse route(const std::string& name, const JSONValue& arguments);
  // How the film at `key` stands for the calls that come to it.
  PlaceState filmState(const std::string& key);
  // How the film library stands for the calls that list films in it.
  PlaceState libraryState();
  ToolResponse invokeBound(const CheckedCall& call);
  // The bound film's runtime, opened again after it was dropped.
  std::shared_ptr<ToolRuntime> boundRuntime();
  // Runs a call on a film's runtime; a film whose file went away under it
  // is dropped, so the next call opens it again or says it is gone.
  ToolResponse invokeOn(const std::shared_ptr<ToolRuntime>& film, const CheckedCall& call);
  std::shared_ptr<ToolRuntime> runtime(const std::filesystem::path& url);
  // The film's runtime: the cached one when `cachedServes`, else the one
  // `open` makes. A film is opened once at a time, outside the router's
  // lock: a call for a film another call is opening waits for that open (at
  // most until its own waits end, or its cancel), and a call for any other
  // film waits for none.
  std::shared_ptr<ToolRuntime> openOnce(const std::string& key,
                                        const std::function<std::shared_ptr<ToolRuntime>()>& open, bool cachedServes);
  // When the waits of opening a film for this call end: the store's limit
  // from when its client sent it.
  static std::chrono::steady_clock::time_point openingEnds();
  ToolResponse projects(const std::filesystem::path* only);
  ToolResponse createProject(const JSONValue& arguments);
  ToolResponse openProject(const JSONValue& arguments);
  static std::filesystem::path projectURL(const std::string& text);
  // A film the library couldn't list yet: another program held it past its
  // limit, or the program's ending came first; `kept` when it waits beside
  // the library for the next server too, not only this one's next call.
  struct Unlisted {
    bool ending = false;
    bool kept = true;
  };
  // Records the film in the library where it can; a library that can't take
  // it is told once per film in the log. One held by another program or by
  // the ending is that refusal, and the film is listed at the next call that
  // reaches the library.
  // `refused`, when given, takes a failure that leaves the film unlisted for
  // good (the library can't be opened or written), which is only logged else.
  std::optional<Unlisted> noteInLibrary(const std::shared_ptr<ToolRuntime>& film,
                                        std::optional<KorvessanError>* refused = nullptr);
  // Lists the films another program kept out of the library, while it lets
  // them in (a moment's wait at most); those gone from their folders are
  // dropped.
  void listUnlisted();
  // Where the library is, or would be once it can be opened.
  std::filesystem::path libraryFile();
  // The library, opened again when it couldn't be before; its error else.
  std::shared_ptr<ProjectLibrary> library();
  static void checkJobSet(const std::string& name);

  std::shared_ptr<ToolRuntime> defaultRuntime_;  // under mutex_; none once dropped
  bool bound_ = false;
  std::filesystem::path boundPath_;
  std::filesystem::path boundStoreURL_;      // as the store names it, for refusals
  std::shared_ptr<ProjectLibrary> library_;  // under libraryMutex_; none while it can't be opened
  std::mutex libraryMutex_;
  std::set<std::string> untold_;  // under libraryMutex_: films the library couldn't take, told once
  // Under libraryMutex_: films another program kept out of the library, by store path.
  std::map<std::string, std::shared_ptr<ToolRuntime>> unlisted_;
  int libraryOpening_ = 0;  // under libraryMutex_: calls opening the library now
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<ToolRuntime>> runtimes_;
  struct Opening {
    bool done = false;
  };
  std::map<std::string, std::shared_ptr<Opening>> opening_;  // under mutex_: the films being opened
  std::condition_variable_any opened_;
};

}  // namespace korvessan
