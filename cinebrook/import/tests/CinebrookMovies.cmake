# The test movies of Cinebrook, made once per build tree by make-test-movies.sh into
# ${CINEBROOK_TEST_MOVIES_DIR} as the CTest fixture "cinebrook_movies":
#   clip.{mp4,mkv,webm,avi,mov,ogv,ts}  2 s, 320x240, with sound
#   anamorphic.mp4     1 s, 160x120 stored, pixels 2:1, shown 320x120
#   rotated.mp4        1 s, 160x120 stored, turned a quarter, shown 120x160
#   sound-only.m4a     2 s of a tone, no picture
#   cover-art.mp3      2 s of a tone with a 64x48 cover picture
#   titled.mkv         1 s, 160x120, title "A Titled Clip"
#   truncated.mp4      the first half of clip.mp4, whose index was at its end
#   long-gop-1080p.mp4 3 s, 1920x1080, one key frame
#   colour-steps.mp4   4 s, 160x120: red, lime, blue, white, one second each, one key frame
#   half-second.mp4    0.5 s, 160x120
#   hundred-seconds.{mp4,mkv} 100 s, 64x48, one frame a second
#
# cinebrook_require_movies(TARGET) makes each test of a suite_test TARGET require the fixture;
# the target finds the files with cinebrook::testing::testMovie (cinebrook_test_movies). Call it in the folder where
# the target's suite_test is, after it. Included once, by cinebrook/CMakeLists.txt, so that
# the tests of every Cinebrook folder can require the fixture.
set(CINEBROOK_TEST_MOVIES_DIR ${CMAKE_BINARY_DIR}/cinebrook-movies)

add_test(NAME cinebrook_movies_setup
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make-test-movies.sh ${CINEBROOK_TEST_MOVIES_DIR})
set_tests_properties(cinebrook_movies_setup PROPERTIES FIXTURES_SETUP cinebrook_movies TIMEOUT 120 LABELS cinebrook)

function(cinebrook_require_movies target)
  # The test names are known only once the tests are listed from the built program; that
  # listing leaves them in ${target}_TESTS for the include files that come after it.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_requires_movies.cmake)
  file(WRITE ${script}
    "if(DEFINED ${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES FIXTURES_REQUIRED cinebrook_movies)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
