# Warnings, sanitizers, debug information and the linker for our own targets; third-party
# headers come in as SYSTEM.
add_library(suite_warnings INTERFACE)
target_compile_options(suite_warnings INTERFACE -Wall -Wextra)
if(SUITE_WERROR)
  target_compile_options(suite_warnings INTERFACE -Werror)
endif()

if(SUITE_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${SUITE_SANITIZE}")
  foreach(_sanitizer IN LISTS _sanitizers)
    add_compile_options(-fsanitize=${_sanitizer})
    add_link_options(-fsanitize=${_sanitizer})
  endforeach()
  add_compile_options(-fno-omit-frame-pointer)
  if("undefined" IN_LIST _sanitizers)
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

# suite_library(NAME SOURCES... [LIBS...]): a static library of ours with warnings on.
function(suite_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE suite_warnings ${ARG_LIBS} PUBLIC ${ARG_PUBLIC_LIBS})
endfunction()

# Debug information costs up to a third of each compile and much of each link. Test binaries, and
# every object of the sanitizer and fuzz builds, need no more than line tables: enough for
# gdb's backtraces and the sanitizers' symbolized reports.
set(SUITE_DEBUG_INFO "tests-lines" CACHE STRING
  "full: as the build type gives; tests-lines: line tables only in test binaries; lines: line tables only everywhere")
set_property(CACHE SUITE_DEBUG_INFO PROPERTY STRINGS full tests-lines lines)
if(NOT SUITE_DEBUG_INFO MATCHES "^(full|tests-lines|lines)$")
  message(FATAL_ERROR "SUITE_DEBUG_INFO must be full, tests-lines or lines, not '${SUITE_DEBUG_INFO}'")
endif()
# Appended after the build type's -g, so it wins; a build type without -g stays without.
string(TOUPPER "${CMAKE_BUILD_TYPE}" _suite_build_type)
set(_suite_build_type_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_suite_build_type}}")
if(_suite_build_type_flags MATCHES "(^| )-g( |$)")
  set(SUITE_LINE_TABLES_FLAG -g1)
else()
  set(SUITE_LINE_TABLES_FLAG "")
endif()
if(SUITE_DEBUG_INFO STREQUAL "lines" AND SUITE_LINE_TABLES_FLAG)
  add_compile_options(${SUITE_LINE_TABLES_FLAG})
endif()

# gold (part of binutils, so always beside g++) links the large test binaries twice as fast as
# the default linker. Not for clang: its sanitizer runtimes make gold warn on every link.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_suite_default_linker gold)
else()
  set(_suite_default_linker "")
endif()
set(SUITE_LINKER "${_suite_default_linker}" CACHE STRING
  "Linker for -fuse-ld= (gold, lld, ...); empty for the compiler's default")
if(SUITE_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=${SUITE_LINKER}" SUITE_LINKER_WORKS_${SUITE_LINKER})
  if(SUITE_LINKER_WORKS_${SUITE_LINKER})
    add_link_options(-fuse-ld=${SUITE_LINKER})
  else()
    message(STATUS "-fuse-ld=${SUITE_LINKER} does not work here: linking with the default linker")
  endif()
endif()
