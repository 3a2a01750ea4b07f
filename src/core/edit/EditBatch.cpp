/*
 * Codes an edit batch to JSON and back, with a second, narrower reader for batches from outside.
 * The plain reader takes byDirector from the JSON, while readOutside never looks at it and leaves
 * it unset.
 */
#include "core/edit/EditBatch.hpp"

namespace korvessan {

void toJSON(JSONValue& out, const EditBatch& v) {
  out = JSONValue::object();
  put(out, "baseEditRevision", v.baseEditRevision);
  put(out, "sequenceID", v.sequenceID);
  put(out, "idempotencyKey", v.idempotencyKey);
  put(out, "summary", v.summary);
  put(out, "notes", v.notes);
  put(out, "operations", v.operations);
  put(out, "byDirector", v.byDirector);
}

void fromJSON(const JsonIn& in, EditBatch& v) {
  in.req("baseEditRevision", v.baseEditRevision);
  in.opt("sequenceID", v.sequenceID);
  in.req("idempotencyKey", v.idempotencyKey);
  in.req("summary", v.summary);
  in.opt("notes", v.notes);
  in.req("operations", v.operations);
  in.opt("byDirector", v.byDirector);
}

EditBatch EditBatch::readOutside(const JSONValue& value) {
  JsonIn in(value);
  EditBatch batch;
  in.req("baseEditRevision", batch.baseEditRevision);
  in.opt("sequenceID", batch.sequenceID);
  in.req("idempotencyKey", batch.idempotencyKey);
  in.req("summary", batch.summary);
  in.opt("notes", batch.notes);
  // Looked up by hand rather than with req, so that each element goes through
  // EditOperation::readOutside.
  const JSONValue* operations = in.find("operations");
  if (!operations || operations->is_null()) in.missing("operations");
  if (!operations->is_array()) in.fail("operations: Expected an array.");
  batch.operations.reserve(operations->size());
  int64_t index = 0;
  for (const auto& element : *operations) {
    try {
      batch.operations.push_back(EditOperation::readOutside(element));
    } catch (const KorvessanError& e) {
      // Rethrown with the same code and message plus the zero-based position, so a refused third
      // operation carries 2. The first refusal ends the reading and no batch is returned.
      throw KorvessanError(e.code(), e.message(), index);
    }
    ++index;
  }
  return batch;
}

}  // namespace korvessan
