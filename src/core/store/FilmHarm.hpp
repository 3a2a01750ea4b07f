#pragma once

// What a store answers when its film's files are harmed under it. Its
// connection holds the database, the log and the index to the files it
// opened, before every write and every checkpoint (see README.md here).

namespace korvessan::FilmHarm {

// What a write throws when the film's database or its log is no longer the
// file at its path (deleted, replaced, cut short): nothing was written; the
// holder opens it again. A store closed by such a harm refuses every call
// with it, and only a store opened again reaches the film.
inline constexpr const char* goneCode = "project_gone";
// What opening a damaged film throws, and every write once the damage is met.
inline constexpr const char* damagedCode = "project_damaged";

}  // namespace korvessan::FilmHarm
