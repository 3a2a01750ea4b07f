#include "core/made/Decisions.hpp"

#include "core/Ids.hpp"
#include "core/json/JsonReading.hpp"
#include "core/made/OpenRouter.hpp"
#include "core/text/Base64.hpp"

#include <ctime>

namespace korvessan::Decisions {

std::string base() {
  return OpenRouter::decisionsBase();
}

JSONValue Question::json() const {
  JSONValue criteria = JSONValue::object();
  for (const auto& [label, means] : choices) criteria[label] = means;
  return JSONValue{{"type", "choice"}, {"instructions", instructions}, {"criteria", std::move(criteria)}};
}

void toJSON(JSONValue& out, const Answer& a) {
  out = JSONValue::object();
  put(out, "choice", a.choice);
  put(out, "probabilities", a.probabilities);
  put(out, "confidence", a.confidence);
}

void fromJSON(const JsonIn& in, Answer& a) {
  in.req("choice", a.choice);
  in.req("probabilities", a.probabilities);
  in.opt("confidence", a.confidence);
}

Reply ask(const std::map<std::string, Question>& questions, const std::vector<Part>& state, const std::string& version,
          std::optional<SpendKind> spend, const std::optional<std::string>& filmID,
          const std::optional<std::string>& turnoverID, const std::optional<std::string>& key, std::stop_token stop) {
  JSONValue parts = JSONValue::array();
  for (const Part& part : state) {
    if (part.kind == Part::Kind::text) {
      parts.push_back(part.value);
    } else {
      std::string url =
          "data:image/jpeg;base64," + text::base64Encoded(std::vector<uint8_t>(part.value.begin(), part.value.end()));
      parts.push_back(JSONValue{{"type", "image_url"}, {"image_url", {{"url", std::move(url)}}}});
    }
  }
  JSONValue asked = JSONValue::object();
  for (const auto& [id, question] : questions) asked[id] = question.json();
  JSONValue body = {{"model", version}, {"state", std::move(parts)}, {"questions", std::move(asked)}};
  OpenRouter::Reply sent = OpenRouter::send("POST", "decisions", {}, body, key, true, 30, base(), stop);

  JSONValue answer = json::tryParse(sent.data).value_or(JSONValue());
  Reply reply;
  const JSONValue* answers = nullptr;
  if (answer.is_object())
    if (auto at = answer.find("answers"); at != answer.end() && at->is_object()) answers = &*at;
  for (const auto& [id, question] : questions) {
    if (!answers) break;
    auto at = answers->find(id);
    if (at == answers->end() || !at->is_object()) continue;
    auto choice = at->find("choice");
    if (choice == at->end() || !choice->is_string()) continue;
    Answer got;
    got.choice = choice->get<std::string>();
    if (auto chances = at->find("probabilities"); chances != at->end() && chances->is_object())
      for (const auto& [label, means] : question.choices)
        if (auto p = chances->find(label); p != chances->end() && p->is_number())
          got.probabilities[label] = p->get<double>();
    if (auto c = at->find("confidence"); c != at->end() && c->is_number()) got.confidence = c->get<double>();
    reply.answers.emplace(id, std::move(got));
  }
  if (reply.answers.empty()) throw KorvessanError("no_answers", "OpenRouter sent no answers.");
  if (answer.is_object())
    if (auto usage = answer.find("usage"); usage != answer.end() && usage->is_object() && !usage->empty())
      if (auto cost = usage->find("cost"); cost != usage->end() && cost->is_number()) reply.cost = cost->get<double>();
  if (spend && reply.cost && *reply.cost > 0) {
    SpendEntry entry;
    entry.id = newID("spend");
    entry.at = static_cast<double>(std::time(nullptr));
    entry.kind = *spend;
    entry.service = "openrouter";
    entry.version = version;
    entry.estimate = *reply.cost;
    entry.spend = *reply.cost;
    entry.filmID = filmID;
    entry.turnoverID = turnoverID;
    try {
      SpendLedger::record(entry);
    } catch (const std::exception&) {
    }
  }
  auto model = answer.is_object() ? answer.find("model") : answer.end();
  reply.version =
      answer.is_object() && model != answer.end() && model->is_string() ? model->get<std::string>() : version;
  return reply;
}

}  // namespace korvessan::Decisions
