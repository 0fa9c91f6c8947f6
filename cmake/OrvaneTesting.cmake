# orvane_add_test(<name> SOURCES ... [LIBS ...] [QT] [ENV VAR=VALUE] [TIMEOUT s])
#
# One GoogleTest executable per tests/ folder (or per group of related cases); its own sources
# compile at -Og in optimised builds.
# QT: link the shared Qt test main (QGuiApplication, offscreen platform, software Quick
#     backend); without it the plain GoogleTest main is used (engine and native code).
# Each test case is registered with CTest through gtest_discover_tests.
if(ORVANE_BUILD_TESTS)
  include(GoogleTest)
  enable_testing()
endif()

function(orvane_add_test name)
  if(NOT ORVANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "QT" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock)
  # Test code compiles at -Og in optimised builds: about 40 % less compile time per file than
  # -O2, and the code under test (in its libraries) keeps the build type's optimisation.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og>)
  if(T_QT)
    target_link_libraries(${name} PRIVATE orvane_test_main_qt)
  else()
    target_link_libraries(${name} PRIVATE orvane_test_main)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # gtest_discover_tests forwards only the first ENVIRONMENT entry, so the test mains
  # set the offscreen platform themselves and only one extra variable may pass here.
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_ENV)
    list(GET T_ENV 0 first_env)
    list(APPEND props ENVIRONMENT "${first_env}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES ${props})
endfunction()
