#include "core/made/Key.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/JsonReading.hpp"
#include "core/made/Overrides.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/text/Unicode.hpp"

#include <libsecret/secret.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace korvessan::OpenRouter::Key {

namespace {

std::mutex settingsLock;
std::string serviceName(defaultService);
bool helperFound = false;
std::chrono::milliseconds helperLimit{15000};
std::optional<fs::path> helperPath;
std::chrono::milliseconds keyringLimit{5000};

const SecretSchema* schema() {
  static const SecretSchema value = {"app.korvessan.Key",
                                     SECRET_SCHEMA_NONE,
                                     {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                     0,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};
  return &value;
}

std::string label(Role role) {
  return role == Role::app ? "Korvessan · OpenRouter key" : "Korvessan · OpenRouter key (korvessan tool)";
}

// One item of the store: its role, under the service in force on the
// calling thread (an override is the thread's own), read before the call
// goes to the store's thread.
struct Entry {
  Role role;
  std::string service;
};

struct Attributes {
  GHashTable* table;
  explicit Attributes(const Entry& entry) : table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)) {
    g_hash_table_insert(table, g_strdup("service"), g_strdup(entry.service.c_str()));
    g_hash_table_insert(table, g_strdup("account"), g_strdup(std::string(roleName(entry.role)).c_str()));
  }
  ~Attributes() { g_hash_table_unref(table); }
};

// GIO's shared session connection, which libsecret talks over, ends the
// whole process when the bus closes under it: a keyring lost costs the key,
// never the program.
void keepOnWhenTheBusCloses() {
  GError* error = nullptr;
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error)) {
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
  }
  if (error) g_error_free(error);
}

// The session's secret service; none when the bus has none.
SecretService* secretService() {
  keepOnWhenTheBusCloses();
  GError* error = nullptr;
  SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (error) g_error_free(error);
  return s;
}

// The role's items, their secrets loaded where unlocked; nothing is unlocked.
GList* findItems(SecretService* s, const Entry& entry, bool loadSecrets) {
  Attributes attributes(entry);
  GError* error = nullptr;
  int flags = SECRET_SEARCH_ALL | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0);
  GList* items =
      secret_service_search_sync(s, schema(), attributes.table, static_cast<SecretSearchFlags>(flags), nullptr, &error);
  if (error) {
    g_error_free(error);
    return nullptr;
  }
  return items;
}

bool validUTF8(const std::string& text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

fs::path runningExecutable() {
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error);
}

// The secret store is reached over the session bus, and a bus that takes
// the connection and never answers (a stopped or wedged dbus-daemon) holds
// libsecret for as long as it stays so. Its calls run one at a time, as the
// platform's switch asks, on a thread of their own; a caller waits for one
// at most the limit. Past it the store counts as not answering, said once
// in the log, and is passed over at once until that call has ended.
class KeyringCalls {
public:
  static KeyringCalls& shared() {
    // Never destroyed: a call still held by the bus keeps its thread.
    static KeyringCalls* keyring = new KeyringCalls;
    return *keyring;
  }

  // What `work` gave, when it ran to its end within the limit. It owns all
  // it touches: a call the caller gave up on may still end later.
  template <class T>
  std::optional<T> ask(std::function<T()> work) {
    auto result = std::make_shared<std::optional<T>>();
    if (!run([result, work = std::move(work)] { *result = work(); })) return std::nullopt;
    return *result;
  }

private:
  bool run(std::function<void()> work) {
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    std::chrono::milliseconds limit;
    {
      std::lock_guard guard(settingsLock);
      limit = keyringLimit;
    }
    std::unique_lock held(lock_);
    if (held_) return false;
    if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
    jobs_.push_back(job);
    changed_.notify_all();
    if (changed_.wait_for(held, limit, [&] { return job->done; })) return true;
    job->abandoned = true;
    held_ = true;
    if (!said_) {
      said_ = true;
      KorvessanLog::warning("The keyring didn’t answer within " + std::to_string(limit.count()) +
                                " ms (the session bus may have stopped): the key is passed over until it does.",
                            "made");
    }
    return false;
  }

  struct Job {
    std::function<void()> work;
    bool done = false;
    bool abandoned = false;
  };

  void serve() {
    std::unique_lock held(lock_);
    for (;;) {
      changed_.wait(held, [&] { return !jobs_.empty(); });
      std::shared_ptr<Job> job = jobs_.front();
      jobs_.pop_front();
      // One whose caller gave up before its turn isn't run at all.
      if (!job->abandoned) {
        held.unlock();
        job->work();
        held.lock();
      }
      job->done = true;
      // The call that held the store has ended: the next one is tried again.
      if (job->abandoned) held_ = false;
      changed_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Job>> jobs_;
  std::thread thread_;
  bool held_ = false;
  bool said_ = false;
};

}  // namespace

std::string_view roleName(Role role) {
  return role == Role::app ? "app" : "tools";
}

Role role() {
  fs::path self = runningExecutable();
  return self.filename() == "korvessan" ? Role::tools : Role::app;
}

std::string service() {
  if (const auto& own = overrides().service) return *own;
  std::lock_guard guard(settingsLock);
  return serviceName;
}

void setService(std::string name) {
  std::lock_guard guard(settingsLock);
  serviceName = std::move(name);
}

std::optional<fs::path> defaultHelper() {
  fs::path self = runningExecutable();
  if (self.empty()) return std::nullopt;
  // The bundle place has no form here: only the folder of the executable.
  fs::path candidate = self.parent_path() / "korvessan";
  std::error_code error;
  if (::access(candidate.c_str(), X_OK) != 0 || !fs::is_regular_file(candidate, error)) return std::nullopt;
  if (fs::canonical(candidate, error) == fs::canonical(self, error)) return std::nullopt;
  return candidate;
}

std::optional<fs::path> helper() {
  std::lock_guard guard(settingsLock);
  if (!helperFound) {
    helperPath = defaultHelper();
    helperFound = true;
  }
  return helperPath;
}

void setHelper(std::optional<fs::path> path) {
  std::lock_guard guard(settingsLock);
  helperPath = std::move(path);
  helperFound = true;
}

void setHelperLimit(std::chrono::milliseconds limit) {
  std::lock_guard guard(settingsLock);
  helperLimit = limit;
}

void setKeyringLimit(std::chrono::milliseconds limit) {
  std::lock_guard guard(settingsLock);
  keyringLimit = limit;
}

namespace {

std::optional<std::string> itemNow(const Entry& entry) {
  SecretService* s = secretService();
  if (!s) return std::nullopt;
  std::optional<std::string> key;
  GList* items = findItems(s, entry, true);
  for (GList* at = items; at && !key; at = at->next) {
    auto* found = static_cast<SecretItem*>(at->data);
    if (secret_item_get_locked(found)) continue;
    SecretValue* value = secret_item_get_secret(found);
    if (!value) continue;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::string text(bytes ? bytes : "", bytes ? length : 0);
    secret_value_unref(value);
    if (!text.empty() && validUTF8(text)) key = std::move(text);
  }
  g_list_free_full(items, g_object_unref);
  g_object_unref(s);
  return key;
}

bool existsNow(const Entry& entry) {
  SecretService* s = secretService();
  if (!s) return false;
  GList* items = findItems(s, entry, false);
  bool any = items != nullptr;
  g_list_free_full(items, g_object_unref);
  g_object_unref(s);
  return any;
}

void deleteNow(const Entry& entry) {
  SecretService* s = secretService();
  if (!s) return;
  GList* items = findItems(s, entry, false);
  for (GList* at = items; at; at = at->next) {
    // Deleting a locked item would ask to unlock it: passed over.
    if (secret_item_get_locked(static_cast<SecretItem*>(at->data))) continue;
    GError* error = nullptr;
    secret_item_delete_sync(static_cast<SecretItem*>(at->data), nullptr, &error);
    if (error) g_error_free(error);
  }
  g_list_free_full(items, g_object_unref);
  g_object_unref(s);
}

}  // namespace

std::optional<std::string> item(Role role) {
  return KeyringCalls::shared()
      .ask<std::optional<std::string>>([entry = Entry{role, service()}] { return itemNow(entry); })
      .value_or(std::nullopt);
}

bool exists(Role role) {
  return KeyringCalls::shared()
      .ask<bool>([entry = Entry{role, service()}] { return existsNow(entry); })
      .value_or(false);
}

std::optional<std::string> read() {
  if (const auto& own = overrides().key) return *own;
  if (service() == defaultService)
    if (const char* env = std::getenv("KORVESSAN_OPENROUTER_KEY"); env && *env) return std::string(env);
  return item(role());
}

bool isSaved() {
  return read().has_value();
}

void deleteItem(Role role) {
  (void)KeyringCalls::shared().ask<bool>([entry = Entry{role, service()}] {
    deleteNow(entry);
    return true;
  });
}

namespace {

void storeNow(const std::string& key, const Entry& entry) {
  // The secret service's own reason stands where the Mac's status would: its
  // error codes are 0 as often as not and say nothing.
  auto fail = [](int code, const char* problem) {
    std::string reason = problem && *problem ? problem : "no secret service";
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ' || reason.back() == '\n'))
      reason.pop_back();
    KorvessanLog::error("Couldn’t save the key: " + reason + " (" + std::to_string(code) + ")", "made");
    throw KorvessanError("keychain_failed", "Couldn’t save the key to the keyring (" + reason + ").");
  };
  GError* error = nullptr;
  keepOnWhenTheBusCloses();
  SecretService* s = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (!s) {
    int code = error ? error->code : -1;
    std::string problem = error ? error->message : "no secret service";
    if (error) g_error_free(error);
    fail(code, problem.c_str());
  }
  SecretCollection* collection =
      secret_collection_for_alias_sync(s, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  if (!collection || secret_collection_get_locked(collection)) {
    int code = error ? error->code : -1;
    // A keyring still starting (its login collection not yet made or
    // named the default) is said as such, not as one there is none of.
    std::string problem =
        error ? error->message
              : (collection ? "the keyring is locked" : "the keyring isn’t ready yet: it has no default collection");
    if (error) g_error_free(error);
    if (collection) g_object_unref(collection);
    g_object_unref(s);
    fail(code, problem.c_str());
  }
  deleteNow(entry);
  Attributes attributes(entry);
  SecretValue* value = secret_value_new(key.data(), static_cast<gssize>(key.size()), "text/plain");
  SecretItem* made = secret_item_create_sync(collection, schema(), attributes.table, label(entry.role).c_str(), value,
                                             SECRET_ITEM_CREATE_REPLACE, nullptr, &error);
  secret_value_unref(value);
  g_object_unref(collection);
  g_object_unref(s);
  if (!made) {
    int code = error ? error->code : -1;
    std::string problem = error ? error->message : "the item wasn't made";
    if (error) g_error_free(error);
    fail(code, problem.c_str());
  }
  g_object_unref(made);
}

}  // namespace

void store(const std::string& key, Role role) {
  const auto ran = KeyringCalls::shared().ask<std::optional<KorvessanError>>(
      [key, entry = Entry{role, service()}]() -> std::optional<KorvessanError> {
        try {
          storeNow(key, entry);
        } catch (const KorvessanError& e) {
          return e;
        }
        return std::nullopt;
      });
  if (!ran) throw KorvessanError("keychain_failed", "Couldn’t save the key to the keyring (it didn’t answer).");
  if (*ran) throw **ran;
}

void save(const std::string& pasted) {
  std::string key = text::trimmed(pasted);
  if (key.empty() || text::graphemeCount(key) > 4096) throw KorvessanError("invalid_key", "Paste your OpenRouter key.");
  Role own = role();
  store(key, own);
  if (own == Role::app) handToHelper(key);
}

void remove() {
  Role own = role();
  deleteItem(own);
  if (own != Role::app) return;
  try {
    runHelper({"key", "remove"}, std::nullopt);
  } catch (const KorvessanError&) {
  }
}

void syncHelper() {
  if (role() != Role::app) return;
  auto key = item(Role::app);
  if (!key) return;
  std::string status;
  try {
    status = runHelper({"key", "status"}, std::nullopt);
  } catch (const KorvessanError&) {
    return;
  }
  auto answer = json::tryParse(status);
  if (answer && answer->is_object() && answer->contains("readable") && (*answer)["readable"].is_boolean() &&
      (*answer)["readable"].get<bool>())
    return;
  try {
    handToHelper(*key);
  } catch (const KorvessanError&) {
  }
}

void handToHelper(const std::string& key) {
  if (!helper()) return;
  runHelper({"key", "save"}, key);
}

std::string runHelper(const std::vector<std::string>& arguments, const std::optional<std::string>& input) {
  auto program = helper();
  if (!program) throw KorvessanError("no_helper", "The korvessan tool isn’t beside this app.");
  ChildLaunch how;
  how.program = program->string();
  how.arguments = {"--service", service()};
  how.arguments.insert(how.arguments.end(), arguments.begin(), arguments.end());
  how.input = ChildStream::pipe;
  how.output = ChildStream::pipe;
  how.errors = ChildStream::null;
  // The secret store is reached over the session bus.
  how.passEnvironment = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
  ChildProcess child = ChildProcesses::launch(how);
  if (input) {
    size_t done = 0;
    while (done < input->size()) {
      ssize_t n = ::write(child.input(), input->data() + done, input->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  child.closeInput();
  std::chrono::milliseconds limit;
  {
    std::lock_guard guard(settingsLock);
    limit = helperLimit;
  }
  if (!child.waitFor(limit)) {
    child.signal(SIGKILL);
    child.wait();
    throw KorvessanError("helper_timeout", "The korvessan tool didn’t answer.");
  }
  auto [output, errors] = child.readAll();
  ChildTermination end = child.wait();
  if (end.reason != ChildTermination::Reason::exit || end.status != 0)
    throw KorvessanError("keychain_failed",
                         "The korvessan tool couldn’t keep the key (" + std::to_string(end.status) + ").");
  return output;
}

}  // namespace korvessan::OpenRouter::Key
