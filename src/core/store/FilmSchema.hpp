#pragma once

// The tables of a film's project.sqlite. The base tables are made once, when
// the film is created; every open adds the later tables that are missing and
// never touches existing rows. There are no migrations.

#include "core/db/Database.hpp"

namespace korvessan::schema {

// The base schema and user_version 1, inside the creating transaction.
void createBase(Database& db);
// directing, turnovers and questions, if missing.
void createEveryOpenTables(Database& db);
// Editor runs, the footage index, looks, graphics and made media, if missing;
// stops at the first failure.
void ensurePhase2Tables(Database& db);
// A note's number as the note-number index keeps it: the next number is one
// more than MAX of this over `comments`.
#define KORVESSAN_NOTE_NUMBER_SQL                                                                             \
  "CASE WHEN json_valid(CAST(payload AS TEXT)) AND json_type(CAST(payload AS TEXT), '$.number') = 'integer' " \
  "THEN json_extract(CAST(payload AS TEXT), '$.number') END"
// The index of the notes' numbers, if missing.
void ensureNoteNumbers(Database& db);
// The edit change records, if missing: made by the write of an edit, so a
// film no edit has reached has none.
void ensureEditChanges(Database& db);

}  // namespace korvessan::schema
