#pragma once

// The endings of a command that writes films: each closes every film the
// process has open (checkpointed into its project.sqlite) before the process
// goes, so no film is left living in its write-ahead log.
namespace korvessan::cli {

// From now on SIGTERM, SIGINT and SIGHUP begin the ending: writes on films
// not begun yet are refused, partial files of the work it stops removed, the
// open films closed, and then the process ends as the signal would have.
// Call before the first film opens.
void closeFilmsOnEndingSignals();

// From the moment the writer of `input` (a pipe or socket) has gone, no
// write on a film waits for another process's lock: the server's ending
// takes seconds, not the busy limit once for each call still under way.
void giveUpWaitsWhenInputEnds(int input);

// The same ending without a signal: closes the open films, flushes the standard streams and ends the process
// with `status`, without the static destructors that work still running on
// other threads would meet.
[[noreturn]] void endClosingFilms(int status);

}  // namespace korvessan::cli
