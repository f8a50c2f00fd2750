# Compiles go through ccache when it is installed. CI builds a fresh clone, in another folder,
# of commits this machine has just built: paths under the checkout are hashed relative to it
# (ccache's base_dir) and debug information names them relative too, so where a checkout lives
# does not change what is compiled, and the clone's compiles hit the cache. The cache itself is
# ccache's own, in the user's cache folder, capped in size. A machine without ccache, or an
# empty cache, builds the same.
option(SUITE_CCACHE "Compile through ccache when it is installed" ON)
set(SUITE_CCACHE_MAXSIZE "4G" CACHE STRING "Size cap of the compiler cache")
if(SUITE_CCACHE)
  find_program(SUITE_CCACHE_PROGRAM ccache)
  if(SUITE_CCACHE_PROGRAM)
    configure_file("${CMAKE_CURRENT_LIST_DIR}/ccache-launcher.in" "${CMAKE_BINARY_DIR}/ccache-launcher" @ONLY
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_BINARY_DIR}/ccache-launcher")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_BINARY_DIR}/ccache-launcher")
  endif()
endif()
# With or without the cache: installed programs name no folder of the checkout they were built in.
add_compile_options("-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=.")
