#pragma once

// The pieces every tool's input schema is made of. Each fixed block is built
// once, on first use, and copied by value into the schemas that hold it, so
// the same kind of value is described and checked the same way everywhere.
// Only the keywords the argument check honours appear: type, properties,
// required, additionalProperties, items, enum, anyOf, minimum, maximum and
// description.

#include "core/json/Json.hpp"

#include <map>
#include <string>
#include <vector>

namespace korvessan::ToolCatalog {

const JSONValue& string();         // {"type": "string"}
const JSONValue& number();         // {"type": "number"}
const JSONValue& integer();        // a whole number of at least 0
const JSONValue& signedInteger();  // a whole number of any sign
const JSONValue& boolean();        // true or false
const JSONValue& object();         // any object
const JSONValue& fraction();       // a number from 0 to 1
const JSONValue& time();           // a media time {value, timescale}
const JSONValue& range();          // a media range {start, duration}
const JSONValue& moment();         // seconds, or a media time
const JSONValue& bars();           // {bar, beat, clip}, all optional
const JSONValue& grade();          // a whole balance, five numbers
const JSONValue& framing();        // a whole framing, five members
const JSONValue& effects();        // a sound track's effects, all optional
const JSONValue& audio();          // what to change on a sound track

// An object schema of exactly these members; `required` keeps its order and
// is written even when empty.
JSONValue record(JSONValue properties, const std::vector<std::string>& required);
// A text limited to these words, in this order.
JSONValue strings(const std::vector<std::string>& values);
// A stretch of time: start required, end or duration optional.
JSONValue span(const std::string& description);
// {"type": "array", "items": items}
JSONValue arrayOf(JSONValue items);

// One edit function {"op": name, ...arguments}: every argument any edit
// function takes, by kind. `operation` leaves the arguments named in
// `argumentWords` undescribed; `describedOperation` fills them in.
const JSONValue& operation();
const std::map<std::string, std::string>& argumentWords();
const JSONValue& describedOperation();

// The fields of one edit batch, merged into korvessan_edit's arguments.
const std::map<std::string, JSONValue>& batchFields();
// One word-timed transcript as korvessan_import_transcript takes it.
const JSONValue& transcript();

// Items of the directing tools' arrays.
const JSONValue& sceneInput();
const JSONValue& takeInput();
const JSONValue& readBackLine();
const JSONValue& choiceInput();
const JSONValue& answerInput();
const JSONValue& finishingItem();
// The "spend" object of korvessan_ask, shared with the making tools.
const JSONValue& spendQuestionSchema();

}  // namespace korvessan::ToolCatalog
