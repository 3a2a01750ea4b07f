#pragma once

// The endings of a command that writes films: each closes every film the
// process has open (checkpointed into its project.sqlite) before the process
// goes, so no film is left living in its write-ahead log.
namespace korvessan::cli {

// From now on SIGTERM, SIGINT and SIGHUP close the open films and then end
// the process as the signal would have. Call before the first film opens.
void closeFilmsOnEndingSignals();

// Closes the open films, flushes the standard streams and ends the process
// with `status`, without the static destructors that work still running on
// other threads would meet.
[[noreturn]] void endClosingFilms(int status);

}  // namespace korvessan::cli
