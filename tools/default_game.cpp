// Makes the default game of tools/run in the games folder given, once, and prints its id.
#include <cstdio>
#include <print>

#include "bin/default_game.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::println(stderr, "usage: kestrune-default-game <games folder>");
    return 2;
  }
  const auto id = kestrune::make_default_game(argv[1]);
  if (!id) {
    std::println(stderr, "kestrune-default-game: {}", id.error());
    return 1;
  }
  std::println("{}", *id);
  return 0;
}
