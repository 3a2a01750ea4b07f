# The graphics runtime's script libraries come from npm (resources/Web's
# package lock, installed by scripts/install-deps). A clone that hasn't run
# the installer has none: say so at configure, in one sentence, rather than
# fail the build on the first missing copy.
function(korvessan_check_web_runtime modules)
  foreach(path ${ARGN})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "The graphics runtime's libraries are not in ${modules} (no ${path}): run scripts/install-deps, or make, which runs it.")
    endif()
  endforeach()
endfunction()
