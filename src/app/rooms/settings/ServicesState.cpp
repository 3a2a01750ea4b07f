/*
 * Keeps the key's state, the editor's fields and the spend entries, and moves key and network work
 * off the caller's thread. A public call queues a job through off(); check() and save() post their
 * result back to the application's thread, where the private setters store it and emit changed().
 * The fields are touched only there, so they need no lock. The pool has a single thread, and the
 * order in which jobs are queued is the order in which they run.
 */
#include "app/rooms/settings/ServicesState.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/made/Key.hpp"
#include "core/made/MadeCatalog.hpp"
#include "core/made/OpenRouter.hpp"
#include "core/made/Overrides.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <cctype>
#include <chrono>
#include <tuple>

namespace korvessan {

namespace {

std::string trimmed(const std::string& text) {
  // The range is [from, to). For three spaces both ends meet at 3 and the result is empty, which
  // save() takes as nothing to do.
  size_t from = 0, to = text.size();
  while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
  while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1]))) --to;
  return text.substr(from, to - from);
}

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

ServicesState::ServicesState(QObject* parent) : QObject(parent) {
  // More threads would let a later key job overtake an earlier one, such as a removal asked after
  // a save.
  pool_.setMaxThreadCount(1);
}

ServicesState::~ServicesState() {
  // The stop must be asked before the wait, or the wait would last as long as a listing fetch
  // under way.
  stop_.request_stop();
  pool_.waitForDone();
}

void ServicesState::setKey(KeyState value) {
  if (value == key_) return;
  key_ = std::move(value);
  Q_EMIT changed();
}

void ServicesState::setEditing(bool value) {
  if (value == editing_) return;
  editing_ = value;
  Q_EMIT changed();
}

void ServicesState::setDraft(std::string value) {
  if (value == draft_) return;
  draft_ = std::move(value);
  Q_EMIT changed();
}

void ServicesState::setSaving(bool value) {
  if (value == saving_) return;
  saving_ = value;
  Q_EMIT changed();
}

void ServicesState::setError(std::optional<std::string> value) {
  if (value == error_) return;
  error_ = std::move(value);
  Q_EMIT changed();
}

void ServicesState::setEntries(std::vector<SpendEntry> value) {
  if (value == entries_) return;
  entries_ = std::move(value);
  Q_EMIT changed();
}

std::string ServicesState::words(const std::exception& error) {
  std::string text = error.what();
  if (auto* ours = dynamic_cast<const KorvessanError*>(&error)) text = ours->message();
  static const std::string said = "OpenRouter said: ";
  if (text.rfind(said, 0) == 0) text.erase(0, said.size());
  // For "No credit (402)" n is 15: the space is at 9, the bracket at 10, the digits at 11 to 13
  // and the closing bracket at 14. Erasing from 9 leaves "No credit". Texts shorter than six
  // characters are never indexed.
  const size_t n = text.size();
  if (n >= 6 && text[n - 6] == ' ' && text[n - 5] == '(' && text[n - 1] == ')' &&
      std::isdigit(static_cast<unsigned char>(text[n - 4])) && std::isdigit(static_cast<unsigned char>(text[n - 3])) &&
      std::isdigit(static_cast<unsigned char>(text[n - 2])))
    text.erase(n - 6);
  return text;
}

void ServicesState::off(std::function<void()> work) {
  pool_.start(OpenRouter::carry(std::move(work)));
}

void ServicesState::waitForDone() {
  pool_.waitForDone();
  // Finished jobs have only posted their results; this delivers them without a running event loop.
  QCoreApplication::sendPostedEvents();
}

void ServicesState::load(bool preview) {
  if (preview) {
    setKey(KeyState::ready(37.2));
    std::vector<SpendEntry> sample;
    // The samples carry the present time, so they fall in the current month; together they come to
    // 12.80.
    const double now = nowSeconds();
    for (const auto& [kind, version, amount] : {std::tuple{SpendKind::music, "google/lyria-3-clip", 0.36},
                                                std::tuple{SpendKind::shot, "google/veo-3.1", 12.4},
                                                std::tuple{SpendKind::looking, "google/gemini-3.1-flash", 0.04}}) {
      SpendEntry e;
      e.id = newID("spend");
      e.at = now;
      e.kind = kind;
      e.service = "openrouter";
      e.version = version;
      e.estimate = amount;
      e.spend = amount;
      sample.push_back(e);
    }
    setEntries(std::move(sample));
    return;
  }
  setEntries(SpendLedger::entries());
  check();
  // After the check, on the same thread: the listings are fetched only for a
  // key that can be used, and a fresh cache is kept as it is.
  off([stop = stop_.get_token()] {
    try {
      if (OpenRouter::Key::read()) MadeVersions::load(false, nowSeconds(), stop);
    } catch (...) {
    }
  });
  // The tool's copy of the key follows the stored one; nothing waits for it.
  off([] {
    try {
      OpenRouter::Key::syncHelper();
    } catch (...) {
    }
  });
}

void ServicesState::check() {
  // The job only carries this pointer along; it is looked at back on the application's thread,
  // where the state may be gone by then.
  QPointer<ServicesState> self(this);
  off([self] {
    KeyState found;
    if (auto key = OpenRouter::Key::read()) {
      try {
        found = KeyState::ready(OpenRouter::keyInfo(*key).remaining);
      } catch (const std::exception& e) {
        found = KeyState::failing(words(e));
      }
    } else {
      found.kind = KeyState::Kind::notSet;
    }
    // Posted to the application object, which doesn't depend on this state still existing.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, found] {
          if (!self) return;
          self->setKey(found);
          Q_EMIT self->checked();
        },
        Qt::QueuedConnection);
  });
}

void ServicesState::save() {
  const std::string key = trimmed(draft_);
  // The saving flag is set on the caller's thread before the job is queued, so a second press
  // finds it and returns.
  if (key.empty() || saving_) return;
  setSaving(true);
  setError(std::nullopt);
  QPointer<ServicesState> self(this);
  off([self, key] {
    std::optional<double> remaining;
    std::optional<std::string> failure;
    try {
      // Tried before anything is stored.
      remaining = OpenRouter::keyInfo(key).remaining;
      // A refused key has already thrown by now and never gets here. A failure to store ends in
      // the same catch and is shown the same way.
      OpenRouter::Key::save(key);
    } catch (const std::exception& e) {
      failure = "That key didn\u2019t work: " + words(e);
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, remaining, failure] {
          if (!self) return;
          if (failure) {
            // The draft and the open editor stay as they are, so the key can be corrected and
            // tried again; the shown key state doesn't change either.
            self->setError(failure);
          } else {
            self->setKey(KeyState::ready(remaining));
            self->setEditing(false);
            self->setDraft({});
          }
          // Cleared last, after the outcome is in place. The saved() signal follows a failure too,
          // so a listener must look at error() to tell them apart.
          self->setSaving(false);
          Q_EMIT self->saved();
        },
        Qt::QueuedConnection);
  });
}

void ServicesState::remove() {
  KeyState none;
  none.kind = KeyState::Kind::notSet;
  setKey(none);
  setEditing(false);
  off([] {
    try {
      OpenRouter::Key::remove();
    } catch (...) {
    }
  });
}

}  // namespace korvessan
