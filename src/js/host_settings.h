// What a page is opened with.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "js/leaving.h"
#include "js/script_watch.h"

namespace js {

struct HostSettings {
  // The sound output's samples a second; only with one does the page get KR's sound members.
  std::optional<double> audio_rate;
  std::filesystem::path games;           // the games folder
  std::string page;                      // the page's folder under the games folder; KR.page
  std::string hash;                      // the page address's text after the #; KR.hash
  std::string gpu;                       // what the machine's GPU is called; KR.gpu
  std::optional<std::filesystem::path> store;  // the kept-values file
  std::optional<std::string> html;       // the page's HTML instead of its index.html
  double width = 1280;                   // the first screen size in CSS pixels
  double height = 720;
  double scale = 1.0;                    // the first pixel ratio
  unsigned cores = 4;                    // KR.cores
  bool real_clock = true;                // off: the page clock is whatever the tick is given
  bool bench = false;                    // the studio's bench page: two more scripts load last
  // How much processor time one call into the page may use before its script is stopped: while
  // the page opens (its load, and the calls that begin within `opening_span` on the clock after
  // it: the work a game does to get ready, such as building its world) `opening_limit`, from
  // then on `script_limit`.
  std::chrono::milliseconds script_limit = kPageScriptLimit;
  std::chrono::milliseconds opening_limit = kPageOpeningLimit;
  std::chrono::milliseconds opening_span = kPageOpeningSpan;
  // The most the page's memory may take (js/page_memory.h), in bytes; 0: page_memory_bound().
  std::size_t memory_bound = 0;
  // The page's own close, besides the program's (js/leaving.h); none for most pages.
  std::shared_ptr<const Closing> closing;

  // The defaults for a page of a games folder; asks the system for the processor count.
  static HostSettings make(std::filesystem::path games, std::string page);
};

}  // namespace js
