enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# suite_test(NAME [QT|XVFB] SOURCES... LIBS... [LABELS...] [TIMEOUT seconds]): one GoogleTest
# binary, its cases registered with CTest one by one. QT gives it a main that makes a QApplication
# first (offscreen unless QT_QPA_PLATFORM says otherwise); XVFB a main that starts the binary's own
# Xvfb (1920x1080, 24 bits) and makes the QApplication on it through xcb, labelled "xvfb".
# TIMEOUT (seconds, 120 unless given) is for each case; raise it for cases that are heavy work
# by design, which a loaded machine can stretch far beyond their usual time.
function(suite_test name)
  cmake_parse_arguments(ARG "QT;XVFB" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_XVFB)
    set(main platform_xvfbtestmain)
    list(APPEND ARG_LABELS xvfb)
  elseif(ARG_QT)
    set(main platform_qttestmain)
  else()
    set(main platform_testmain)
  endif()
  target_link_libraries(${name} PRIVATE suite_warnings ${ARG_LIBS} ${main} GTest::gtest GTest::gmock)
  if(SUITE_DEBUG_INFO STREQUAL "tests-lines" AND SUITE_LINE_TABLES_FLAG)
    target_compile_options(${name} PRIVATE ${SUITE_LINE_TABLES_FLAG})
  endif()
  set_target_properties(${name} PROPERTIES SUITE_TEST_BINARY ON)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
