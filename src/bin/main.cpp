#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bin/kestrune.h"
#include "bin/step_times.h"

int main(int argc, char** argv) {
  // A line each, as the terminal would have it: into a pipe or a file the program's lines and its
  // errors (standard error, unbuffered) then keep their order, and an error is the last line.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  kestrune::mark_step("main");
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int code = kestrune::main(args, kestrune::AfterRoad::process_ends);
  // What the road left is freed by the exit itself, without running the libraries' own
  // tearing down (the GPU layer's takes longer than a short run): the streams are flushed here,
  // as nothing runs after this.
  kestrune::mark_step("exit");
  std::fflush(nullptr);
  std::_Exit(code);
}
