/*
 * Runs the defaults command on the arguments after the program name and exits with its status.
 */
#include "DefaultsCommand.h"

#include "Log.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    platform::setLogIdentity("defaults");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return platform::DefaultsCommand(std::cout, std::cerr).run(arguments);
}
