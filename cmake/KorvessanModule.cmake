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
endfunction()

# One test executable per folder of tests/, each test case its own ctest entry.
function(korvessan_tests name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Every test file parses GoogleTest's headers; once per executable is enough.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  # The tests' own code runs for moments against libraries built at -O2; at -O1
  # its many JSON literals and fixtures compile in a third less time.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
  target_compile_definitions(${name} PRIVATE
    KORVESSAN_BINARY="$<TARGET_FILE:korvessan>"
    KORVESSAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(${name} korvessan)
  # Cases named in KORVESSAN_LONG_TESTS_<name> (a gtest filter) run whole
  # applications many times over and get a longer limit on a loaded machine.
  if(DEFINED KORVESSAN_LONG_TESTS_${name})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "-${KORVESSAN_LONG_TESTS_${name}}"
      PROPERTIES ENVIRONMENT "KORVESSAN_TESTING=1" TIMEOUT 120)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_FILTER "${KORVESSAN_LONG_TESTS_${name}}"
      PROPERTIES ENVIRONMENT "KORVESSAN_TESTING=1" TIMEOUT 600)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "KORVESSAN_TESTING=1" TIMEOUT 120)
  endif()
endfunction()
