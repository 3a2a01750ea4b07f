# Read by ctest after the cli tests are listed. The window's test opens the
# sample film that the first run's test makes in the shared place: when both
# run, it starts after it, so a test run makes the film once.
set(first "SampleFilm.IsMadeOnFirstRunAndServedWithPictureAndSound")
set(window "SampleFilmWindow.MakeRunOpensTheCutRoomAndEndsOnSIGTERMWithTheTakesKept")
list(FIND cli_tests_TESTS "${first}" firstAt)
list(FIND cli_tests_TESTS "${window}" windowAt)
if(firstAt GREATER -1 AND windowAt GREATER -1)
  set_tests_properties("${window}" PROPERTIES DEPENDS "${first}")
endif()
