/*
 * Fills, stores and hashes an editor's answer, and works out which of its options stands in the
 * cut. The JSON writer, the JSON reader and the hash each list all the fields by hand, so a new
 * field has to be added to all three.
 */
#include "core/directing/NoteAnswer.hpp"

namespace korvessan {

NoteAnswer::NoteAnswer(std::string cutID_, int64_t revision_, std::string summary_, std::optional<std::string> delta_,
                       std::optional<MediaRange> range_, std::optional<std::vector<NoteOption>> options_,
                       std::optional<std::string> preferred_, double createdAt_)
    : cutID(std::move(cutID_)),
      revision(revision_),
      summary(std::move(summary_)),
      delta(std::move(delta_)),
      range(range_),
      options(std::move(options_)),
      preferred(std::move(preferred_)),
      createdAt(createdAt_) {}

std::optional<std::string> NoteAnswer::optionInCut() const {
  if (!options || options->empty()) return std::nullopt;
  // A recorded option wins over anything worked out below, and is returned without a check against
  // the labels in `options`.
  if (inCut) return inCut;
  const NoteOption* unversioned = nullptr;
  size_t unversionedCount = 0;
  for (const NoteOption& o : *options)
    if (!o.revision) {
      if (!unversioned) unversioned = &o;
      ++unversionedCount;
    }
  // With A lacking a revision and B at revision 5, A is the one in the cut.
  if (unversionedCount == 1) return unversioned->label;
  if (unversionedCount == 0) {
    // Every option is a version: the newest one went in last.
    const NoteOption* newest = &options->front();
    // Each option has a revision here, so the dereference holds. Revisions 3 and 5 give the second
    // option; on a tie the earlier one stays.
    for (const NoteOption& o : *options)
      if (*o.revision > *newest->revision) newest = &o;
    return newest->label;
  }
  // Two or more options lack a revision, so revisions can't decide: the pick comes first, then the
  // preferred option, then the first in the list.
  if (pick) return pick;
  if (preferred) return preferred;
  return options->front().label;
}

void toJSON(JSONValue& out, const NoteAnswer& a) {
  out = JSONValue::object();
  put(out, "cutID", a.cutID);
  put(out, "revision", a.revision);
  put(out, "summary", a.summary);
  put(out, "delta", a.delta);
  put(out, "range", a.range);
  put(out, "options", a.options);
  put(out, "preferred", a.preferred);
  put(out, "pick", a.pick);
  put(out, "inCut", a.inCut);
  put(out, "state", a.state);
  put(out, "createdAt", a.createdAt);
  put(out, "rule", a.rule);
  put(out, "keptRule", a.keptRule);
}

void fromJSON(const JsonIn& in, NoteAnswer& a) {
  in.req("cutID", a.cutID);
  in.req("revision", a.revision);
  in.req("summary", a.summary);
  in.opt("delta", a.delta);
  in.opt("range", a.range);
  in.opt("options", a.options);
  in.opt("preferred", a.preferred);
  in.opt("pick", a.pick);
  in.opt("inCut", a.inCut);
  in.req("state", a.state);
  in.req("createdAt", a.createdAt);
  in.opt("rule", a.rule);
  in.opt("keptRule", a.keptRule);
}

void feed(HashFeed& h, const NoteAnswer& a) {
  h(a.cutID, a.revision, a.summary, a.delta, a.range, a.options, a.preferred, a.pick, a.inCut, a.state, a.createdAt,
    a.rule, a.keptRule);
}

}  // namespace korvessan
