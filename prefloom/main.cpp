/*
 * Hands the command line to prefloom::_Main and returns its exit status.
 */
#include "Startup.h"

int main(int argc, char** argv) { return prefloom::_Main(argc, argv); }
