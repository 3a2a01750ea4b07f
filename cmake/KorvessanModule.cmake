# The JSON header is heavy; every file of the modules and tests sees it
# through their precompiled headers. Not passed on through the core's
# linking: a one-file program (a benchmark, a fuzzer, a test's helper)
# spent longer making its own copy of the header than parsing it.
set(KORVESSAN_CORE_PCH <nlohmann/json.hpp> <string> <vector> <optional> <map> <fmt/format.h>)

# A module is every .cpp below its folder: new files join without touching
# the build files, so parallel work on one module never conflicts here.
function(korvessan_module name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  if(NOT sources)
    # A module with no code yet still builds, so the others can link it.
    set(sources ${PROJECT_BINARY_DIR}/generated/${name}_empty.cpp)
    file(WRITE ${sources} "namespace korvessan {}\n")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_precompile_headers(${name} PRIVATE ${KORVESSAN_CORE_PCH})
endfunction()

# Files to a unit (see korvessan_units): sixteen. A unit of sixteen took a
# tenth less processor time than its two halves in the libraries (GCC, -O2;
# some 1.4 GB for the largest) and a fifth to two fifths less in the tests
# (clang, -O0; some 600 MB). Either can be given (-D) to build with others,
# which finds helpers that clash whichever files share a unit.
if(NOT DEFINED KORVESSAN_UNIT_FILES)
  set(KORVESSAN_UNIT_FILES 16)
endif()
if(NOT DEFINED KORVESSAN_MODULE_UNIT_FILES)
  set(KORVESSAN_MODULE_UNIT_FILES 16)
endif()

# What every test case runs with, as the test properties that set it. The
# login shell the programs under test read their PATH from is the plain
# POSIX one: the developer's interactive start-up files (a version
# manager's init, run in every shell) cost more processor time in a run than
# many suites, and no test may depend on them. Each value is one item, as
# gtest_discover_tests passes a property's list on as separate words.
# Every test also runs between the notes of what the temporary folder held
# before and after the run (tests/CMakeLists.txt).
set(KORVESSAN_TEST_PROPERTIES ENVIRONMENT "KORVESSAN_TESTING=1" ENVIRONMENT_MODIFICATION "SHELL=set:/bin/sh"
  FIXTURES_REQUIRED korvessan_temporary)

# Compiles `target`'s sources KORVESSAN_UNIT_FILES to a unit (FILES to
# change it), in name order across the whole target: most of a file's
# compile is loading the precompiled header and instantiating the same
# templates as its neighbours. Units filled across folders (most folders
# hold two to five files) are fewer: two half-filled units made one took a
# quarter less processor time than the two. A unit includes its files
# relative to `root` (an include folder of the target), so its text is the
# same in every checkout and the compiler cache serves CI's clone. A file
# that includes its own moc output, or is named in `apart` (relative to
# `root`), or has compile definitions or options of its own, is compiled on
# its own. GENERATED sources are written at build time: none is read here,
# and each unit waits for its files to be written. Called once the folder
# has set its files' properties.
function(korvessan_units target root unit_name)
  cmake_parse_arguments(PARSE_ARGV 3 arg "GENERATED" "FILES" "SOURCES;APART")
  if(NOT arg_FILES)
    set(arg_FILES ${KORVESSAN_UNIT_FILES})
  endif()
  set(units "")
  set(count 0)
  foreach(source ${arg_SOURCES})
    file(RELATIVE_PATH relative ${root} ${source})
    if(relative IN_LIST arg_APART)
      continue()
    endif()
    # A file with definitions or options of its own keeps them on its own line.
    set(own "")
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS SKIP_PRECOMPILE_HEADERS)
      get_source_file_property(value ${source} ${property})
      if(value)
        set(own ${property})
      endif()
    endforeach()
    if(own)
      continue()
    endif()
    if(NOT arg_GENERATED)
      file(STRINGS ${source} moc REGEX "#include \"[A-Za-z0-9_]+\\.moc\"")
      if(moc)
        continue()
      endif()
    endif()
    math(EXPR unit "${count} / ${arg_FILES}")
    math(EXPR count "${count} + 1")
    set(key "unit_${unit}")
    if(NOT DEFINED unit_${key})
      list(APPEND units ${key})
      set(unit_${key} "")
      set(files_${key} "")
    endif()
    string(APPEND unit_${key} "#include \"${relative}\"\n")
    list(APPEND files_${key} ${source})
    set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
  foreach(key ${units})
    set(file ${PROJECT_BINARY_DIR}/generated/unity/${unit_name}/${key}.cpp)
    # Written only when its list changes, so a configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${file} CONTENT "${unit_${key}}" @ONLY)
    if(arg_GENERATED)
      set_source_files_properties(${file} PROPERTIES OBJECT_DEPENDS "${files_${key}}")
    endif()
    target_sources(${target} PRIVATE ${file})
  endforeach()
endfunction()

# A library's own files in units (see korvessan_units), `apart` as there.
function(korvessan_module_units name)
  get_target_property(sources ${name} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(SORT sources)
  korvessan_units(${name} ${PROJECT_SOURCE_DIR}/src ${name} FILES ${KORVESSAN_MODULE_UNIT_FILES} SOURCES ${sources}
    APART ${ARGN})
endfunction()

# One test executable per folder of tests/; its cases run a few to a process.
# KORVESSAN_PCH_<name> adds the project headers most of its files include to
# its precompiled header: parsing them was a fifth of each file's compile.
function(korvessan_tests name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/DrawingThreads.cpp ${PROJECT_SOURCE_DIR}/tests/support/SoundModelSwitch.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/PrivateTemp.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/EndChildren.cpp ${PROJECT_SOURCE_DIR}/tests/support/EndUnwaitedWork.cpp)
  if(KORVESSAN_SANITIZE)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/SanitizerOptions.cpp)
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Every test file parses GoogleTest's headers; once per executable is enough.
  target_precompile_headers(${name} PRIVATE ${KORVESSAN_CORE_PCH} <gtest/gtest.h> <gmock/gmock.h> <support/TestPaths.hpp>
    ${KORVESSAN_PCH_${name}})
  # The tests' own code runs for moments against libraries built at -O2; at -Og
  # its many JSON literals and fixtures compile in a third less time than at
  # -O2 and a sixth less than at -O1 (-O0 emits more code and is slower still).
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og>)
  # Or clang at -O0, when it is here (cmake/clang-test-compile).
  if(KORVESSAN_TESTS_CLANG)
    set(launcher ${PROJECT_SOURCE_DIR}/cmake/clang-test-compile ${KORVESSAN_TESTS_CLANG})
    if(CCACHE_PROGRAM)
      list(APPEND launcher ${CCACHE_PROGRAM})
    endif()
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher};--")
  endif()
  # Qt Test defines this checkout's folders for QFINDTESTDATA, which no test
  # uses; a precompiled header made with another checkout's would be refused
  # and every file parsed again, so they are undefined before anything reads them.
  target_compile_options(${name} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  # Where GCC compiles the tests (the sanitized tree), two of its warnings are
  # false here. The units below include each test file, so -Wsubobject-linkage
  # takes a file's fixtures in its anonymous namespace for a header's, though a
  # unit is one translation unit and no test class is defined in two. And
  # GCC 12 finds libstdc++'s own std::stop_source constructor maybe
  # uninitialized once the address checks are inlined into it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT KORVESSAN_TESTS_CLANG)
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    if(KORVESSAN_SANITIZE)
      target_compile_options(${name} PRIVATE -Wno-maybe-uninitialized)
    endif()
  endif()
  # Test files are compiled in units too: a unit of eight took a third of the
  # processor time of the eight apart. Helpers of the same name in two files'
  # anonymous namespaces clash in a unit: a file whose helpers clash with a
  # neighbour's is compiled alone, named in KORVESSAN_TESTS_APART
  # (tests/CMakeLists.txt), until they are renamed; so is a file that
  # includes its own moc output.
  list(SORT sources)
  korvessan_units(${name} ${PROJECT_SOURCE_DIR}/tests ${name} SOURCES ${sources} APART ${KORVESSAN_TESTS_APART})
  korvessan_test_path(${name} KORVESSAN_BINARY "$<TARGET_FILE:korvessan>")
  korvessan_test_path(${name} KORVESSAN_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
  add_dependencies(${name} korvessan)
  # Cases named in KORVESSAN_LONG_TESTS_<name> (a gtest filter) run whole
  # applications many times over and get a longer limit on a loaded machine.
  # Those and the cases in KORVESSAN_SLOW_TESTS_<name> take tens of seconds:
  # they start first (their COST), so a run with no timings of its own yet, a
  # fresh clone's, doesn't end waiting on one that started last.
  # Cases in KORVESSAN_ALONE_TESTS_<name> need a process of their own (one
  # that forks while no other thread has started yet). Suites named in
  # KORVESSAN_OWN_SUITES_<name> share a process with no other suite (they
  # set what a process keeps once set, such as its GSettings backend; "*"
  # keeps every suite of the executable apart).
  # Sanitized, the cases in KORVESSAN_DESKTOP_TESTS_<name> (a gtest filter,
  # "*" for every case) each take one slot of the "desktop" resource, which
  # `make sanitize` hands ctest (test-resources.json in the build folder):
  # that many start the application at once. A filter's cases are then
  # registered one by one, apart.
  set(properties ${KORVESSAN_TEST_PROPERTIES})
  set(desktop "")
  if(KORVESSAN_SANITIZE AND DEFINED KORVESSAN_DESKTOP_TESTS_${name})
    if("${KORVESSAN_DESKTOP_TESTS_${name}}" STREQUAL "*")
      list(APPEND properties RESOURCE_GROUPS desktop:1)
    else()
      set(desktop "${KORVESSAN_DESKTOP_TESTS_${name}}")
    endif()
  endif()
  set(apart "")
  foreach(kind LONG SLOW ALONE UNSANITIZED FIRST)
    if(DEFINED KORVESSAN_${kind}_TESTS_${name})
      list(APPEND apart "${KORVESSAN_${kind}_TESTS_${name}}")
    endif()
  endforeach()
  if(desktop)
    list(APPEND apart "${desktop}")
  endif()
  list(JOIN apart ":" apart)
  # Sixteen cases to a group, or KORVESSAN_GROUP_SIZE_<name> where each case
  # takes seconds, so a run doesn't end waiting on a long group started late.
  set(group_size 16)
  if(DEFINED KORVESSAN_GROUP_SIZE_${name})
    set(group_size ${KORVESSAN_GROUP_SIZE_${name}})
  endif()
  # The rest a few cases of one suite to a process (cmake/KorvessanTestGroups.cmake),
  # listed when ctest runs, like the cases gtest_discover_tests lists.
  set(groups_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_groups.cmake)
  set(groups_include ${CMAKE_CURRENT_BINARY_DIR}/${name}_groups_include.cmake)
  file(GENERATE OUTPUT ${groups_include} CONTENT
"if(EXISTS [==[$<TARGET_FILE:${name}>]==])
  set(KORVESSAN_GROUP_EXE [==[$<TARGET_FILE:${name}>]==])
  set(KORVESSAN_GROUP_OUT [==[${groups_file}]==])
  set(KORVESSAN_GROUP_APART [==[${apart}]==])
  set(KORVESSAN_GROUP_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
  set(KORVESSAN_GROUP_SIZE ${group_size})
  set(KORVESSAN_GROUP_TIMEOUT ${KORVESSAN_TIMEOUT_300})
  set(KORVESSAN_GROUP_OWN [==[${KORVESSAN_OWN_SUITES_${name}}]==])
  set(KORVESSAN_GROUP_PROPERTIES [==[${properties}]==])
  set(KORVESSAN_GROUP_INCLUDE [==[${groups_include}]==])
  include([==[${PROJECT_SOURCE_DIR}/cmake/KorvessanTestGroups.cmake]==])
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${groups_include})
  # The cases that cannot run under the sanitizers are registered once, apart.
  set(unsanitized "")
  if(DEFINED KORVESSAN_UNSANITIZED_TESTS_${name})
    set(unsanitized "-${KORVESSAN_UNSANITIZED_TESTS_${name}}")
  endif()
  # The desktop cases are left out of the other registrations too.
  set(elsewhere "${unsanitized}")
  if(desktop)
    if(elsewhere)
      set(elsewhere "${elsewhere}:${desktop}")
    else()
      set(elsewhere "-${desktop}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "${desktop}${unsanitized}"
      PROPERTIES ${properties} RESOURCE_GROUPS desktop:1 TIMEOUT ${KORVESSAN_TIMEOUT_600} COST 200)
  endif()
  if(DEFINED KORVESSAN_SLOW_TESTS_${name})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "${KORVESSAN_SLOW_TESTS_${name}}${elsewhere}"
      PROPERTIES ${properties} TIMEOUT ${KORVESSAN_TIMEOUT_120} COST 100)
  endif()
  if(DEFINED KORVESSAN_ALONE_TESTS_${name})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "${KORVESSAN_ALONE_TESTS_${name}}${elsewhere}"
      PROPERTIES ${properties} TIMEOUT ${KORVESSAN_TIMEOUT_120})
  endif()
  # Long cases may each take a slot of a resource of ctest's
  # (KORVESSAN_LONG_RESOURCES_<name>, such as "models:1"). The longest of
  # them, named in KORVESSAN_FIRST_TESTS_<name>, start before the rest: a
  # fresh run has no timings of its own, and one left for last ends the run
  # minutes after the others.
  set(long ${properties})
  if(DEFINED KORVESSAN_LONG_RESOURCES_${name})
    list(APPEND long RESOURCE_GROUPS ${KORVESSAN_LONG_RESOURCES_${name}})
  endif()
  set(long_elsewhere "${elsewhere}")
  if(DEFINED KORVESSAN_FIRST_TESTS_${name})
    if(elsewhere)
      string(REGEX REPLACE "^-" "-${KORVESSAN_FIRST_TESTS_${name}}:" long_elsewhere "${elsewhere}")
    else()
      set(long_elsewhere "-${KORVESSAN_FIRST_TESTS_${name}}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "${KORVESSAN_FIRST_TESTS_${name}}${elsewhere}"
      PROPERTIES ${long} TIMEOUT ${KORVESSAN_TIMEOUT_600} COST 400)
  endif()
  if(DEFINED KORVESSAN_LONG_TESTS_${name})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "${KORVESSAN_LONG_TESTS_${name}}${long_elsewhere}"
      PROPERTIES ${long} TIMEOUT ${KORVESSAN_TIMEOUT_600} COST 200)
  endif()
  # Cases that cannot run under the sanitizers (KORVESSAN_UNSANITIZED_TESTS_<name>,
  # tests/CMakeLists.txt says why), one by one and labelled, which `make
  # sanitize` leaves out; in the normal build they never leave their groups.
  if(DEFINED KORVESSAN_UNSANITIZED_TESTS_${name})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "${KORVESSAN_UNSANITIZED_TESTS_${name}}"
      PROPERTIES ${properties} TIMEOUT ${KORVESSAN_TIMEOUT_600} LABELS not_sanitized)
  endif()
endfunction()

# A path of this build that a test executable's code names as `macro`: the
# macro calls a function of one generated file instead of spelling the path
# on every compile line, where the compiler cache's base folder can't reach
# it and no file would be shared between checkouts. The declarations are in
# tests/support/TestPaths.hpp, which every test file sees.
function(korvessan_test_path target macro value)
  set(file ${PROJECT_BINARY_DIR}/generated/test_paths/${target}_${macro}.cpp)
  file(GENERATE OUTPUT ${file} CONTENT "const char* korvessanTestPath_${macro}() { return \"${value}\"; }\n")
  target_sources(${target} PRIVATE ${file})
  set_source_files_properties(${file} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  target_compile_definitions(${target} PRIVATE "${macro}=korvessanTestPath_${macro}()")
endfunction()
