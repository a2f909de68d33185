// What a shell command prints on its standard output, for tests that check with a tool.
#pragma once

#include <array>
#include <cstdio>
#include <string>

// The command is made by the test itself: no outside words go into it.
inline std::string command_output(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (const size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) text.append(buffer.data(), got);
    ::pclose(pipe);
  }
  return text;
}
