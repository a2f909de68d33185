// What the command line asks of each road.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrune {

// The GPU back ends the player may use.
enum class GpuBackEnds { every, dx12, vulkan, metal };

// The player road: one game played in a window.
struct PlayOptions {
  std::string checkout;  // a Tumble Box checkout
  std::string game = "kova";
  std::string hash;  // what the page sees after "#" in its address
  std::optional<std::filesystem::path> games_folder;  // none: the checkout's own games
  std::optional<std::string> app_name;  // an exported app's game name (its window title)
  std::optional<std::filesystem::path> shot;  // a PNG file
  double after = 0;  // seconds from the start to the shot; 0 unless a shot is asked for
  std::optional<std::filesystem::path> store;  // none: the game's own kept-values file
  std::optional<std::filesystem::path> hear;  // a WAV file
  double width = 1280;  // the window's inner size in logical pixels
  double height = 720;
  GpuBackEnds back_ends = GpuBackEnds::every;
  std::size_t page_memory = 0;  // the most the page's memory may take in bytes (0: the machine's bound)
  bool upper_rung = false;
  bool keylog = false;
  bool mute = false;
};

// The studio road, handed unchanged to the studio's window.
struct StudioOptions {
  std::optional<std::filesystem::path> studio_folder;  // a games folder to open at once
  std::optional<std::string> screen;  // the screen to show first
  std::optional<std::filesystem::path> shot;
  double after = 5;
  std::optional<std::filesystem::path> store;
  std::optional<std::string> press;  // a key for the played page, as both its key and its code
  double at = 3;
  std::optional<float> interface_scale;  // bigger letters
  std::chrono::steady_clock::time_point start;  // taken right after the event loop is made
  bool rects = false;
};

// --check-game and --send-game.
struct SiteOptions {
  bool send = false;  // false: check only
  std::string from;  // a games folder
  std::string id;
  std::optional<std::string> to;  // a folder that also receives the pack's files
  std::optional<std::string> version;
  std::optional<std::string> maker;
  bool yes = false;  // sending is confirmed
};

// --export app|web.
struct ExportOptions {
  std::string kind;  // "app" or "web"; checked when the export runs
  std::string from;
  std::string id;
  std::string to;
};

// What an exported app's own game sets before the options are read.
struct AppDefaults {
  std::filesystem::path games_folder;
  std::string id;
  std::string name;
  std::filesystem::path store;
};

}  // namespace kestrune
