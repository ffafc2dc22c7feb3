#include "app/Startup.h"
#include "platform/host/Allocator.h"

int main(int argc, char** argv) {
  zanvo::tuneAllocator();  // before the first large allocation
  return zanvo::app::runProgram(argc, argv);
}
