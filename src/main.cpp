#include "app/Startup.h"

int main(int argc, char** argv) { return zanvo::app::runProgram(argc, argv); }
