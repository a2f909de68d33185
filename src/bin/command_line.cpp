/*
 * Turns the arguments into a Road: read_command_line looks at the first argument, the app's
 * setting and the player's options to pick a reader, and that reader goes through the arguments
 * from the left, stopping at its first error. Seconds, sizes and scales go through small helpers
 * built on read_decimal that give nothing for text they refuse; the reader decides whether that is
 * an error. Results and error texts are handed back, not printed.
 */
#include "bin/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "common/files.h"
#include "common/format.h"
#include "studio/kept_path.h"

namespace kestrune {
namespace {

constexpr std::string_view kExportUsage =
    "kestrune --export app|web --from <games folder> --id <game> --to <folder>";
constexpr std::string_view kAfterWantsSeconds = "--after wants seconds";

// The interface scale the studio can show.
constexpr float kInterfaceScaleLeast = 1;
constexpr float kInterfaceScaleMost = 5;

std::unexpected<std::string> wants_a_value(std::string_view option) {
  return fail("{} wants a value", option);
}

std::unexpected<std::string> what_is(std::string_view argument) {
  return fail("what is {}? (--help)", argument);
}

// Seconds: a decimal number that is finite and not negative.
std::optional<double> read_seconds(std::string_view text) {
  // read_decimal also accepts "inf" and "nan" and turns "1e999" into an infinity, so finiteness is
  // tested here.
  const std::optional<double> value = read_decimal(text);
  if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
  return *value + 0.0;  // -0 as 0
}

// "WxH", split at the first lower-case x: two finite sizes above 0.
std::optional<std::pair<double, double>> read_size(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  // "1280x720" gives 1280 and 720. In "1x2x3" the second part is "2x3", which read_decimal refuses
  // because a number must use up the whole text.
  const std::optional<double> width = read_decimal(text.substr(0, x));
  const std::optional<double> height = read_decimal(text.substr(x + 1));
  const auto fits = [](std::optional<double> side) {
    return side && std::isfinite(*side) && *side > 0;
  };
  if (!fits(width) || !fits(height)) return std::nullopt;
  return std::pair{*width, *height};
}

// A 32-bit number within the scales the studio can show; no number, a negative one or a
// non-finite one leaves the scale unset.
std::optional<float> read_interface_scale(std::string_view text) {
  // The test below is a negated range, so NaN, which fails both comparisons, is refused too. 0 and
  // 0.5 pass it and become 1, while 9 becomes 5.
  const std::optional<double> value = read_decimal(text);
  // Beyond the largest 32-bit float the number reads as an infinity, which is refused.
  if (!value || !(*value >= 0 && *value <= std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(std::clamp<double>(*value, kInterfaceScaleLeast, kInterfaceScaleMost));
}

// Wraps a reader's own options type in the variant; through transform an error passes on
// unchanged.
constexpr auto as_road = [](auto options) { return Road(std::move(options)); };

GpuBackEnds back_ends_named(std::string_view name) {
  if (name == "dx12") return GpuBackEnds::dx12;
  if (name == "vulkan") return GpuBackEnds::vulkan;
  if (name == "metal") return GpuBackEnds::metal;
  return GpuBackEnds::every;
}

}  // namespace

std::optional<double> read_decimal(std::string_view text) {
  // std::from_chars takes no leading plus, so one is removed here. The second check keeps "+-5"
  // from being read as -5.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // Tested before the error code, so "1e999x" is refused for its tail even though its number is
  // out of range.
  if (stop != end) return std::nullopt;
  // std::from_chars leaves value untouched in this case, so strtod works the result out; the copy
  // supplies the terminating zero that a string_view need not have.
  if (error == std::errc::result_out_of_range) {
    // Beyond a double's range: an infinity of its sign, or a value that rounds to 0.
    return std::strtod(std::string(text).c_str(), nullptr);
  }
  if (error != std::errc{}) return std::nullopt;
  return value;
}

// Values are compared too, not just options: "--screen --mute" chooses the player. --shot, --store
// and --after are taken by both the player and the studio, so they alone don't choose.
bool chooses_player(std::span<const std::string> args) {
  static constexpr std::array<std::string_view, 13> kPlayerOptions = {
      "-h",    "--help", "--tumble", "--game",  "--hash",   "--rung",    "--size",
      "--mute", "--hear", "--games", "--shake", "--keylog", "--backend"};
  return std::ranges::any_of(args, [](const std::string& argument) {
    return std::ranges::find(kPlayerOptions, argument) != kPlayerOptions.end();
  });
}

PlayOptions default_play_options(const LineSetting& setting) {
  PlayOptions options;
  options.checkout = common::format("{}/Remote-Projects/tumble-n1", setting.home.value_or(""));
  options.after = 10;
  if (setting.app) {
    options.games_folder = setting.app->games_folder;
    options.game = setting.app->id;
    options.app_name = setting.app->name;
    options.store = setting.app->store;
  }
  return options;
}

std::filesystem::path played_games_folder(const PlayOptions& options) {
  return options.games_folder.value_or(std::filesystem::path(options.checkout) / "deploy/tumble-box/games");
}

// Arguments overwrite the options passed in, so a repeated option keeps its last value. "--help
// --bogus" gives the help road, since reading stops there, but "--bogus --help" fails.
Result<Road> read_player_options(std::span<const std::string> args, PlayOptions options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // Moves i onto the value, so the loop's own step then goes past it. option stays bound to the
    // option's string, and the value is taken as it stands: "--game --mute" names a game "--mute".
    const auto value = [&]() -> Result<std::string> {
      if (i + 1 >= args.size()) return wants_a_value(option);
      return args[++i];
    };
    if (option == "-h" || option == "--help") return HelpRoad{};
    if (option == "--shake") return ShakeRoad{};
    if (option == "--mute") {
      options.mute = true;
      continue;
    }
    if (option == "--keylog") {
      options.keylog = true;
      continue;
    }
    // Keep this list and the branches below in step: the last branch has no test of its own, so a
    // listed option without a branch would be read as --backend.
    static constexpr std::array<std::string_view, 12> kValueTaking = {
        "--tumble", "--game",  "--hash",  "--rung",    "--size",       "--hear",
        "--shot",   "--games", "--store", "--after", "--backend", "--page-memory"};
    if (std::ranges::find(kValueTaking, option) == kValueTaking.end()) return what_is(option);
    const std::string text = TRY(value());
    if (option == "--tumble") {
      options.checkout = text;
    } else if (option == "--game") {
      options.game = text;
    } else if (option == "--hash") {
      options.hash = text;
    } else if (option == "--rung") {
      options.upper_rung = text == "upper";
    } else if (option == "--size") {
      const auto size = read_size(text);
      if (!size) return fail("--size wants WxH");
      options.width = size->first;
      options.height = size->second;
    } else if (option == "--hear") {
      options.hear = text;
    } else if (option == "--shot") {
      options.shot = text;
    } else if (option == "--games") {
      options.games_folder = text;
    } else if (option == "--store") {
      options.store = text;
    } else if (option == "--after") {
      const std::optional<double> seconds = read_seconds(text);
      if (!seconds) return fail("{}", kAfterWantsSeconds);
      options.after = *seconds;
    } else if (option == "--page-memory") {
      // MiB, for tests that reach the bound quickly; the machine's bound is what anyone else wants.
      std::string_view digits = text;
      const std::optional<std::uint64_t> mib = common::take_number(digits);
      // 2^20 MiB at most is 2^40 bytes, so the shift below can't overflow 64 bits; 64 gives
      // 67108864. Text left over after the number is refused.
      if (!mib || *mib == 0 || *mib > (std::uint64_t{1} << 20) || !digits.empty()) return fail("--page-memory wants MiB");
      options.page_memory = static_cast<std::size_t>(*mib) << 20;
    } else {
      options.back_ends = back_ends_named(text);
    }
  }
  // Done after the loop so that the order of --shot and --after doesn't matter; without --shot
  // even a given --after is dropped.
  if (!options.shot) options.after = 0;
  return options;
}

Result<StudioOptions> read_studio_options(std::span<const std::string> args) {
  StudioOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // A value-taking option standing last leaves its setting unset here.
    const std::optional<std::string> value =
        i + 1 < args.size() ? std::optional<std::string>(args[i + 1]) : std::nullopt;
    const auto path = [&]() -> std::optional<std::filesystem::path> {
      if (!value) return std::nullopt;
      return std::filesystem::path(*value);
    };
    // Takes no value, so it must continue before the extra step at the loop's end.
    if (option == "--rects") {
      options.rects = true;
      continue;
    }
    if (option == "--u") {
      // A missing or unreadable scale leaves the setting unset, where --at and --after fail
      // instead.
      options.interface_scale = value ? read_interface_scale(*value) : std::nullopt;
    } else if (option == "--studio") {
      options.studio_folder = path();
    } else if (option == "--screen") {
      options.screen = value;
    } else if (option == "--shot") {
      options.shot = path();
    } else if (option == "--store") {
      options.store = path();
    } else if (option == "--press") {
      options.press = value;
    } else if (option == "--at") {
      const std::optional<double> seconds = value ? read_seconds(*value) : std::nullopt;
      if (!seconds) return fail("--at wants seconds");
      options.at = *seconds;
    } else if (option == "--after") {
      const std::optional<double> seconds = value ? read_seconds(*value) : std::nullopt;
      if (!seconds) return fail("{}", kAfterWantsSeconds);
      options.after = *seconds;
    } else {
      return what_is(option);
    }
    ++i;  // the value
  }
  return options;
}

Result<SiteOptions> read_site_options(std::span<const std::string> args) {
  SiteOptions options;
  options.send = !args.empty() && args[0] == "--send-game";
  std::optional<std::string> from;
  std::optional<std::string> id;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--yes") {
      options.yes = true;
      continue;
    }
    // One check and one store serve all five options. An unknown option standing last is reported
    // as unknown, since that test comes first.
    std::optional<std::string>* setting = option == "--from"      ? &from
                                          : option == "--id"      ? &id
                                          : option == "--to"      ? &options.to
                                          : option == "--version" ? &options.version
                                          : option == "--maker"   ? &options.maker
                                                                  : nullptr;
    if (setting == nullptr) return fail("what is {}?", option);
    if (i + 1 >= args.size()) return wants_a_value(option);
    *setting = args[++i];
  }
  if (!from) return fail("{} needs --from <games folder>", args[0]);
  if (!id) return fail("{} needs --id <game>", args[0]);
  options.from = *from;
  options.id = *id;
  return options;
}

Result<ExportOptions> read_export_options(std::span<const std::string> args) {
  std::optional<std::string> kind, from, id, to;
  // Steps over option and value together: "--export app --from games" is read as kind "app", then
  // from "games".
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string& option = args[i];
    std::optional<std::string>* setting = option == "--export" ? &kind
                                          : option == "--from" ? &from
                                          : option == "--id"   ? &id
                                          : option == "--to"   ? &to
                                                               : nullptr;
    if (setting == nullptr) return fail("what is {}? ({})", option, kExportUsage);
    if (i + 1 >= args.size()) return wants_a_value(option);
    *setting = args[i + 1];
  }
  // The kind is there: "--export" stands first and has its value.
  if (!from) return fail("--export needs --from <games folder>");
  if (!id) return fail("--export needs --id <game>");
  if (!to) return fail("--export needs --to <folder>");
  return ExportOptions{*kind, *from, *id, *to};
}

// Puts safe_name between the folder and the file name of the kept path: "a/b" and "Foo" give
// "a/Foo/b". An absolute safe_name would replace the folder in front of it.
std::filesystem::path app_store_path(std::string_view id, std::string_view safe_name) {
  const std::filesystem::path kept = studio::kept_path(id);
  return kept.parent_path() / safe_name / kept.filename();
}

Result<Road> read_command_line(std::span<const std::string> args, const LineSetting& setting) {
  if (!args.empty() && (args[0] == "--send-game" || args[0] == "--check-game")) {
    return read_site_options(args).transform(as_road);
  }
  // Tested ahead of the app's setting and the player's options, so "--export app --mute" reaches
  // the export reader and fails there.
  if (!args.empty() && args[0] == "--export") return read_export_options(args).transform(as_road);
  // In an exported app each remaining line is the player's, so the studio is reached only without
  // an app; there an empty line gives the studio's defaults.
  if (setting.app || chooses_player(args)) {
    return read_player_options(args, default_play_options(setting));
  }
  return read_studio_options(args).transform(as_road);
}

}  // namespace kestrune
