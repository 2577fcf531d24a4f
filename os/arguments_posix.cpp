/*
 * Each argv entry becomes a path as its bytes stand, in order.
 */
#include "os/arguments.h"

namespace os {

std::vector<std::filesystem::path> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::filesystem::path>(argv, argv + argc);
}

}  // namespace os
