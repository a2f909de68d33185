#include <string>
#include <vector>

#include "bin/kestrune.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return kestrune::main(args);
}
