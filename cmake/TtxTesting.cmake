# Test registration for both builds.  Native tests run directly; Windows tests
# run through CMAKE_CROSSCOMPILING_EMULATOR (scripts/wine-exec), which needs
# the Wine prefix that scripts/test-win prepares for the run.

set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "googletest sources (Debian's googletest package)")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
if(WIN32)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Real recordings live beside the project (../shared/data); tests skip when absent.
get_filename_component(TTX_SHARED_DATA ${CMAKE_SOURCE_DIR}/../shared/data ABSOLUTE)
if(WIN32)
  # Wine maps the Unix root to drive Z:.
  set(TTX_TEST_DATA_DIR "Z:${TTX_SHARED_DATA}")
  set(TTX_TEST_BIN_DIR "Z:${CMAKE_BINARY_DIR}")
else()
  set(TTX_TEST_DATA_DIR "${TTX_SHARED_DATA}")
  set(TTX_TEST_BIN_DIR "${CMAKE_BINARY_DIR}")
endif()

# Every test labelled concurrency, for the thread-sanitizer build to build
# alone (make test-tsan).
add_custom_target(concurrency_tests)

# ttx_add_gtest(name SOURCES ... [LIBS ...] [DISPLAY] [OWN_WINE_PREFIX] [LABELS ...])
# One executable, one CTest entry.  The label concurrency also puts it in
# concurrency_tests.  DISPLAY marks a Windows test that creates
# windows: the harness runs it under Xvfb, in a Wine of its own.
# OWN_WINE_PREFIX runs a Windows test in a prefix and wineserver of its own,
# for a test that leaves state in Wine's shared services which no later test
# may meet.
function(ttx_add_gtest name)
  cmake_parse_arguments(T "DISPLAY;OWN_WINE_PREFIX" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ttx_testsupport GTest::gmock GTest::gtest_main)
  ttx_warnings(${name})
  # Test code is mostly gtest macro expansion: full optimisation doubles its
  # compile time and buys nothing, while the code under test keeps its flags.
  target_compile_options(${name} PRIVATE -Og)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set(labels ${T_LABELS})
  if("concurrency" IN_LIST labels)
    add_dependencies(concurrency_tests ${name})
  endif()
  if(WIN32)
    list(APPEND labels wine)
  else()
    list(APPEND labels native)
  endif()
  set(env "TTX_TEST_DATA_DIR=${TTX_TEST_DATA_DIR}" "TTX_TEST_BIN_DIR=${TTX_TEST_BIN_DIR}")
  if(T_DISPLAY)
    list(APPEND env "TTX_NEEDS_DISPLAY=1")
    list(APPEND labels display)
  endif()
  # A test with windows runs in a Wine of its own too: the programs of one
  # wineserver share its desktop, made on the display of whichever program
  # started first, and windows fail on a desktop made without a display (a
  # test without windows starting at the same time) or on another Xvfb.
  if(T_OWN_WINE_PREFIX OR T_DISPLAY)
    list(APPEND env "TTX_OWN_WINE_PREFIX=1")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${labels}" TIMEOUT 600)
  if(WIN32)
    # Wine reports a crashed program on its console but may still exit 0.
    set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "wine: Unhandled|Unhandled exception:")
  endif()
endfunction()
