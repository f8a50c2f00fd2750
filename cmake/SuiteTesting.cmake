enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# Test code (the test binaries, and everything built in a tests/ folder: support libraries, peer
# programs) compiles at a lower optimization level than the programs: its own code does little
# work, and at -O2 the optimizer's passes over GoogleTest's expansions were a third of each
# test's compile. The code under test keeps the build type's level. Empty: as the build type.
set(SUITE_TEST_OPTIMIZATION "-O1" CACHE STRING "Optimization flag for test code in optimized builds")
string(TOUPPER "${CMAKE_BUILD_TYPE}" _suite_test_build_type)
if("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_suite_test_build_type}}" MATCHES "(^| )-O[23s]( |$)")
  set(_suite_test_optimization_flag ${SUITE_TEST_OPTIMIZATION})
else()
  set(_suite_test_optimization_flag "")
endif()

# The flags of test code: the optimization level above, and line tables only when
# SUITE_DEBUG_INFO is tests-lines.
function(suite_test_code target)
  if(_suite_test_optimization_flag)
    target_compile_options(${target} PRIVATE ${_suite_test_optimization_flag})
  endif()
  if(SUITE_DEBUG_INFO STREQUAL "tests-lines" AND SUITE_LINE_TABLES_FLAG)
    target_compile_options(${target} PRIVATE ${SUITE_LINE_TABLES_FLAG})
  endif()
endfunction()

# suite_test_code for every target made in a tests/ folder below DIRECTORY; called once, after
# every folder has been added.
function(suite_test_code_in_test_folders directory)
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    suite_test_code_in_test_folders("${subdirectory}")
  endforeach()
  if(NOT directory MATCHES "/tests$")
    return()
  endif()
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      suite_test_code(${target})
    endif()
  endforeach()
endfunction()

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
  suite_test_code(${name})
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

# suite_test_paths(TARGET NAME PATH [NAME PATH...]): for each NAME, a `const char* const NAME`
# holding PATH (generator expressions allowed), defined in a small source CMake makes for TARGET;
# the code that uses it declares it extern. A path compiled into a test source would make every
# checkout in another folder compile that source afresh; this way only the small one.
function(suite_test_paths target)
  set(content "// Made by CMake: where the code of ${target} finds the programs and files it uses.\n")
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs name path)
    string(APPEND content "extern const char* const ${name};\nconst char* const ${name} = \"${path}\";\n")
  endwhile()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp")
  file(GENERATE OUTPUT "${source}" CONTENT "${content}")
  target_sources(${target} PRIVATE "${source}")
endfunction()
