// What a page's host functions and its page host share.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_command.h"
#include "devices/pad_state.h"
#include "js/console_line.h"
#include "shake/rumble_request.h"

namespace js {

// One controller place as the page sees it.
struct PadSlot {
  uint32_t which = 0;                    // controller number; 0 until the place first holds one
  std::optional<devices::PadState> pad;  // none: the place is free
};

struct HostState {
  std::vector<ConsoleLine> log;       // drained by the window loop each frame
  std::vector<PadSlot> pads;          // written only by PageHost::sync_pads
  std::vector<shake::RumbleRequest> rumble;  // at most 256 between drains
  std::vector<audio::SoundCommand> sound;
  std::optional<std::filesystem::path> store;  // the kept-values file
  // False when the store file exists but could not be read: it is then never written over.
  bool store_writable = true;
  // The page's hold on its store, taken as it opened (js/kept_saver.h): its saves are dropped
  // once a later page holds the store.
  std::uint64_t store_hold = 0;
  std::optional<std::chrono::steady_clock::time_point> start;  // only with a real clock
  // The kept values; byte order is the file's order. The page's thread alone changes them, and
  // only under `kept_mutex`, as the thread that saves them reads them under it.
  std::map<std::string, std::string> kept;
  std::mutex kept_mutex;
  std::size_t kept_units = 0;  // the keys' and values' UTF-16 code units (js::kKeptQuota)
  double last_now = 1000;                   // the last tick's time in ms
  std::array<double, 3> screen{1280, 720, 1};  // CSS width, height, pixel ratio
  double audio_time = 0;                    // the sound clock in seconds
  bool kept_changed = false;                // KR.keep was called since the last write
  // ScriptWatch::stopping(): KR.log drops what it is given while it is set.
  const std::atomic<bool>* stopping = nullptr;
  // What the page's memory was charged for the log's lines and the sound commands waiting to be
  // taken (js/page_memory.h): given back by KR once they were taken, at the next line or command.
  std::size_t log_bytes = 0;
  std::size_t sound_bytes = 0;

  // The page clock in ms: 1000 plus the time since `start` when there is one, else `last_now`.
  double now() const;
};

}  // namespace js
