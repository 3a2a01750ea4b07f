// The conversation on an answered note: the note, the editor's answers and
// the replies, with who said each and on which cut.

#include "app/models/FilmModel.hpp"

#include <algorithm>

namespace korvessan {

namespace {
bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}
}  // namespace

// The note always comes first; answers and replies are gathered with their times, sorted and put
// after it. An editor reply that repeats an answer is merged into that answer, so it shows once.
std::vector<ThreadMessage> FilmVerdicts::threadMessages(const ReviewComment& note) const {
  ThreadMessage own;
  own.id = note.id;
  own.text = note.text;
  own.editor = note.authorRole == "editor";
  own.outside = note.authorRole == "outside";
  if (own.editor) {
    own.who = "Editor \u00B7 Unasked";
  } else {
    const std::string speaker = own.outside ? (note.person ? note.person->name : std::string("Outside")) : "You";
    own.who = speaker + " \u00B7 on " + film_.queries().cutName(note.cutID);
  }

  std::vector<std::pair<double, ThreadMessage>> timed;
  const std::vector<NoteAnswer> answers = note.answers.value_or(std::vector<NoteAnswer>{});
  for (const auto& a : answers) {
    ThreadMessage m;
    m.id = "answer-" + a.cutID;
    m.editor = true;
    auto cut =
        std::find_if(film_.cuts().begin(), film_.cuts().end(), [&](const ReviewCut& c) { return c.id == a.cutID; });
    m.who = "Editor \u00B7 " + (cut != film_.cuts().end() ? cut->name : std::string("Cut"));
    m.text = a.summary;
    // An editor reply of the same revision that begins with the summary is the fuller wording and
    // replaces it: "Trimmed the pause" gives way to "Trimmed the pause by 8 frames". The loop over
    // replies below skips such a reply by the same test.
    for (const auto& r : note.replies)
      if (r.author != "Director" && r.revision && *r.revision == a.revision && startsWith(r.text, a.summary)) {
        m.text = r.text;
        break;
      }
    timed.emplace_back(a.createdAt, std::move(m));
  }
  for (const auto& r : note.replies) {
    ThreadMessage m;
    m.id = r.id;
    m.text = r.text;
    const auto cut = r.revision ? film_.history().cutAtRevision(*r.revision) : std::nullopt;
    if (r.author == "Director") {
      // A director's reply of exactly this text marks the verdict and is not shown as a message.
      if (r.text == "Accepted") continue;
      m.who = "You \u00B7 on " + (cut ? cut->name : std::string("this cut"));
    } else {
      // Shown already as its answer's text.
      if (r.revision && std::any_of(answers.begin(), answers.end(), [&](const NoteAnswer& a) {
            return a.revision == *r.revision && startsWith(r.text, a.summary);
          }))
        continue;
      m.editor = true;
      m.who = "Editor \u00B7 " + (cut ? cut->name : std::string());
    }
    timed.emplace_back(r.createdAt, std::move(m));
  }
  // The sort is stable, so at equal times an answer stays ahead of a reply, as answers were added
  // first.
  std::stable_sort(timed.begin(), timed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<ThreadMessage> out{own};
  for (auto& [at, m] : timed) out.push_back(std::move(m));
  return out;
}

}  // namespace korvessan
