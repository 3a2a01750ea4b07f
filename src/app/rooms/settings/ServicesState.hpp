#pragma once

// What the services settings know of the model-routing key and the month's
// spending: whether a key is stored and the service takes it, with the
// credit left on it, the key being typed, and every spend entry of the
// shared ledger. The key is read, tried, stored and removed on a thread of
// the state's own, never on the main thread (the keyring may block); the
// results come back here. The state never holds a stored key.

#include "core/made/SpendLedger.hpp"

#include <QObject>
#include <QThreadPool>

#include <exception>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan {

class ServicesState : public QObject {
  Q_OBJECT
public:
  struct KeyState {
    enum class Kind { checking, notSet, ready, failing };
    Kind kind = Kind::checking;
    std::optional<double> remaining;  // ready: the credit left, none without a limit
    std::string reason;               // failing: the service's words
    static KeyState ready(std::optional<double> left) { return {Kind::ready, left, {}}; }
    static KeyState failing(std::string why) { return {Kind::failing, std::nullopt, std::move(why)}; }
    friend bool operator==(const KeyState&, const KeyState&) = default;
  };

  explicit ServicesState(QObject* parent = nullptr);
  ~ServicesState() override;

  const KeyState& key() const { return key_; }
  bool editing() const { return editing_; }
  void setEditing(bool value);
  const std::string& draft() const { return draft_; }
  void setDraft(std::string value);
  bool saving() const { return saving_; }
  const std::optional<std::string>& error() const { return error_; }
  // The editor opened anew or cancelled starts without the last failure.
  void clearError() { setError(std::nullopt); }
  const std::vector<SpendEntry>& entries() const { return entries_; }
  void setEntries(std::vector<SpendEntry> value);

  // Preview: sample values and nothing read. Otherwise the ledger, the key's
  // check, then, with a key, the service's day-old model listings brought up
  // to date for the making tools.
  void load(bool preview);
  void check();
  // Tries the trimmed draft against the service, then stores it; a blank
  // draft or a save under way does nothing.
  void save();
  // Shows no key at once; the keyring item goes in the background.
  void remove();
  // The service's own words: a KorvessanError's message, without the
  // client's "OpenRouter said: " and its trailing " (NNN)".
  static std::string words(const std::exception& error);

  // Waits for the key work asked so far and takes its results (tests).
  void waitForDone();

Q_SIGNALS:
  void changed();
  void checked();
  void saved();

private:
  void setKey(KeyState value);
  void setSaving(bool value);
  void setError(std::optional<std::string> value);
  // On the state's thread, with the overrides of the caller's scope.
  void off(std::function<void()> work);

  KeyState key_;
  bool editing_ = false;
  std::string draft_;
  bool saving_ = false;
  std::optional<std::string> error_;
  std::vector<SpendEntry> entries_;
  // Asked when the state goes, so a listing under way doesn't hold it up.
  std::stop_source stop_;
  QThreadPool pool_;
};

}  // namespace korvessan
