#include <gtest/gtest.h>

#include <csignal>

// A peer that closes its end must show up as an error from send(), not kill the test binary.
int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
