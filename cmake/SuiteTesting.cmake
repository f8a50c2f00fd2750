enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# suite_test(NAME [QT] SOURCES... LIBS... [LABELS...]): one GoogleTest binary, its cases
# registered with CTest one by one. QT gives it a main that makes a QApplication first
# (offscreen unless QT_QPA_PLATFORM says otherwise).
function(suite_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_QT)
    set(main platform_qttestmain)
  else()
    set(main platform_testmain)
  endif()
  target_link_libraries(${name} PRIVATE suite_warnings ${ARG_LIBS} ${main} GTest::gtest GTest::gmock)
  set(properties TIMEOUT 120)
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
