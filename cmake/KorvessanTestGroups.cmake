# Read by ctest (through each test executable's include file, see
# korvessan_tests): lists the executable's cases once it is built or rebuilt
# and registers them a few at a time, each group run by one process: a
# large suite in groups of its own, small ones together. Starting a test
# executable (binding some three hundred shared libraries) took longer than
# most of its cases, so one process per case spent more of a run starting
# than testing.
#
# Set by the include file (KORVESSAN_GROUP_INCLUDE): KORVESSAN_GROUP_EXE, KORVESSAN_GROUP_OUT (the
# written test list), KORVESSAN_GROUP_APART (cases registered one by one
# elsewhere, a gtest filter), KORVESSAN_GROUP_DIR (where the cases run),
# KORVESSAN_GROUP_SIZE (cases a group holds at most), KORVESSAN_GROUP_OWN (suites
# that share a process with no other; "*" for all), KORVESSAN_GROUP_PROPERTIES (the
# properties that set the tests' environment), KORVESSAN_GROUP_TIMEOUT (a group's limit).

if(NOT EXISTS "${KORVESSAN_GROUP_OUT}" OR
   NOT "${KORVESSAN_GROUP_OUT}" IS_NEWER_THAN "${KORVESSAN_GROUP_EXE}" OR
   NOT "${KORVESSAN_GROUP_OUT}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}" OR
   NOT "${KORVESSAN_GROUP_OUT}" IS_NEWER_THAN "${KORVESSAN_GROUP_INCLUDE}")
  set(filter "")
  if(KORVESSAN_GROUP_APART)
    set(filter "--gtest_filter=-${KORVESSAN_GROUP_APART}")
  endif()
  execute_process(COMMAND "${KORVESSAN_GROUP_EXE}" --gtest_list_tests ${filter}
    WORKING_DIRECTORY "${KORVESSAN_GROUP_DIR}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "${KORVESSAN_GROUP_EXE} could not list its tests (${listed}): ${listing_errors}")
  endif()
  # Parameters' descriptions ("  # GetParam() = …") may hold list separators.
  string(REGEX REPLACE "[ ]+#[^\n]*" "" listing "${listing}")
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")

  set(properties "")
  foreach(word IN LISTS KORVESSAN_GROUP_PROPERTIES)
    string(APPEND properties " [=[${word}]=]")
  endforeach()
  set(script "")
  set(suite "")
  set(cases "")
  # Suites of fewer cases than a group holds share one: most suites have two
  # or three cases, and a process each spent more starting than testing.
  set(shared_names "")
  set(shared_members "")
  macro(korvessan_add_group)
    list(LENGTH group_members in_group)
    list(JOIN group_members ":" joined)
    string(APPEND script
      "add_test([==[${group_name}]==] [==[${KORVESSAN_GROUP_EXE}]==] [==[--gtest_filter=${joined}]==] --gtest_also_run_disabled_tests)\n"
      "set_tests_properties([==[${group_name}]==] PROPERTIES WORKING_DIRECTORY [==[${KORVESSAN_GROUP_DIR}]==] "
      "${properties} TIMEOUT ${KORVESSAN_GROUP_TIMEOUT} COST ${in_group})\n")
  endmacro()
  macro(korvessan_flush_shared)
    if(shared_members)
      list(JOIN shared_names " + " group_name)
      set(group_members "${shared_members}")
      korvessan_add_group()
    endif()
    set(shared_names "")
    set(shared_members "")
  endmacro()
  macro(korvessan_flush_suite)
    list(LENGTH cases count)
    set(members "${cases}")
    list(TRANSFORM members PREPEND "${suite}.")
    list(FIND KORVESSAN_GROUP_OWN "${suite}" own)
    if(count EQUAL 0)
    elseif(count GREATER_EQUAL KORVESSAN_GROUP_SIZE OR own GREATER -1 OR "${KORVESSAN_GROUP_OWN}" STREQUAL "*")
      math(EXPR groups "(${count} + ${KORVESSAN_GROUP_SIZE} - 1) / ${KORVESSAN_GROUP_SIZE}")
      math(EXPR last_group "${groups} - 1")
      foreach(group RANGE ${last_group})
        math(EXPR first "${group} * ${KORVESSAN_GROUP_SIZE}")
        list(SUBLIST members ${first} ${KORVESSAN_GROUP_SIZE} group_members)
        if(groups EQUAL 1)
          set(group_name "${suite}")
        else()
          math(EXPR shown "${group} + 1")
          set(group_name "${suite} [${shown}/${groups}]")
        endif()
        korvessan_add_group()
      endforeach()
    elseif(count GREATER 0)
      list(LENGTH shared_members shared_count)
      math(EXPR together "${shared_count} + ${count}")
      if(together GREATER KORVESSAN_GROUP_SIZE)
        korvessan_flush_shared()
      endif()
      list(APPEND shared_names "${suite}")
      list(APPEND shared_members ${members})
    endif()
    set(cases "")
  endmacro()
  foreach(line IN LISTS lines)
    if(line MATCHES "^  ([^ ]+)$")
      list(APPEND cases "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([^ ]+)\\.$")
      korvessan_flush_suite()
      set(suite "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  korvessan_flush_suite()
  korvessan_flush_shared()
  file(WRITE "${KORVESSAN_GROUP_OUT}" "${script}")
endif()
include("${KORVESSAN_GROUP_OUT}")
