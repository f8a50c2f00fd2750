// One start of a program that runs once per user, for the tests of RunningInstance: it claims the
// socket named by its argument and says on standard output what it found, "running" or "handed
// over"; while it runs, "came forward" for each later start that reached it.

#include "RunningInstance.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) return 2;
    platform::RunningInstance instance;
    if (instance.claim([] { say("came forward"); }, QString::fromLocal8Bit(argv[1])) ==
        platform::RunningInstance::Claim::handedOver) {
        say("handed over");
        return 0;
    }
    say("running");
    return QCoreApplication::exec();
}
