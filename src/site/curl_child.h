// Running the curl program as a child with its three standard streams piped.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "common/result.h"

namespace site {

// The most of curl's standard output an ask keeps: a larger answer ends the ask.
inline constexpr std::size_t kMaxAnswerBytes = 16 * 1024 * 1024;

struct CurlOutcome {
  int exit_code = 0;  // curl's exit code; 128 + the signal when a signal ended it
  std::string out;    // standard output, whole
  std::string err;    // standard error, its first 64 KiB
};

// Runs "curl" (looked up on PATH) with the arguments, writes `input` to its standard input and
// closes it, and gathers both outputs together until it ends. The child gets no descriptor but
// its three pipes, and default signal handling. Fails with "curl: {why}" when it can't be
// started or waited for, and with "the site's answer was larger than 16 MB" (the child is then
// stopped) when its standard output grows past kMaxAnswerBytes.
Result<CurlOutcome> run_curl(std::span<const std::string> args, std::string_view input);

// Kills every curl child running now; their run_curl then sees them ended by SIGKILL. Safe in a
// signal handler.
void end_curl_children();

// "curl: {why}".
std::string curl_error(const std::error_code& error);

}  // namespace site
