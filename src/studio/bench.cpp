#include "studio/bench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "common/format.h"
#include "common/terminal_text.h"
#include "js/block_value.h"
#include "js/leaving.h"
#include "maker/setup/catalogues.h"
#include "maker/setup/game_setup.h"
#include "maker/text/blocks.h"
#include "stream/decode.h"
#include "studio/bench_calls.h"
#include "studio/studio.h"
#include "ui/ui.h"
#include "val/read.h"
#include "val/write.h"

namespace studio {
namespace {

constexpr ui::palette::Colour kViewBack = 0xff060705;
constexpr ui::palette::Colour kHud = 0xff88ff39;

const text::PageBlock* find_block(const std::vector<text::PageBlock>& blocks, std::string_view name) {
  for (const text::PageBlock& block : blocks) {
    if (block.name == name) return &block;
  }
  return nullptr;
}

// The block of that name, none when there is none or it is left out.
const text::PageBlock* sent_block(const std::vector<text::PageBlock>& blocks, std::string_view name,
                                  std::span<const std::string> left_out) {
  return std::ranges::contains(left_out, name) ? nullptr : find_block(blocks, name);
}

// The profile's floor when it names one as text, else the fallback (for a profile left out too:
// one that couldn't be read isn't run again).
std::string page_floor(const std::vector<text::PageBlock>& blocks, std::string_view fallback,
                       std::span<const std::string> left_out) {
  const text::PageBlock* profile = sent_block(blocks, "profile", left_out);
  if (profile == nullptr) return std::string(fallback);
  Result<std::optional<val::JsonValue>> value = js::eval_block_value(profile->text, "PROFILE");
  if (!value || !*value) return std::string(fallback);
  const val::JsonValue* floor = (*value)->get("floor");
  const std::string* text = floor != nullptr ? floor->as_string() : nullptr;
  return text != nullptr ? *text : std::string(fallback);
}

// Ticks the bench and draws what it drew; the first failure's text.
Result<void> tick_and_draw(Studio& studio, double clock) {
  const js::PageTake take = TRY(studio.bench->tick(clock));
  const std::vector<stream::DrawRecord> records = TRY(stream::decode(take.words, take.blobs, take.buffer));
  if (!studio.renderer) return {};
  Result<void> drawn = studio.renderer->draw_frame(records);
  for (const std::string& error : studio.renderer->take_page_errors())
    common::println(stderr, "[bench] {}", common::terminal_text(error));
  TRY(std::move(drawn));
  if (take.frame && studio.renderer->has_picture()) studio.bench_picture_drawn = true;
  return {};
}

// Puts a failed call into the bench in the status, unless the program is closing: a close stops
// the bench's call under way, which is no failure worth a word.
void say_bench_failed(Studio& studio, const std::string& error) {
  if (!js::program_closing().leaving()) studio.set_status(common::format("the bench: {}", error), true);
}

// The bench's console errors go to standard error, their control characters written out (a
// game's blocks run there); the rest is dropped.
void pass_on_errors(js::PageRunner& bench) {
  std::vector<js::ConsoleLine> lines = std::exchange(bench.state().log, {});
  for (const js::ConsoleLine& line : lines) {
    if (line.kind == "error") std::fputs(common::format("[bench] {}\n", common::terminal_text(line.text)).c_str(), stderr);
  }
}

}  // namespace

Result<js::PageRunner> bench_start(const std::filesystem::path& games_folder) {
  js::HostSettings settings = js::HostSettings::make(games_folder, std::string(kBenchPage));
  settings.html = std::string(kBenchHtml);
  settings.bench = true;
  settings.opening_limit = settings.script_limit;
  js::PageRunner bench = TRY(js::PageRunner::open(std::move(settings)));
  const val::JsonValue ok = TRY(bench_ask(bench, krbench::ok()));
  if (!val::JsonValue::eq(ok, true)) return fail("Mur3D gave the bench no GL");
  return bench;
}

std::string bench_wont_start(std::string_view why) { return common::format("the maker's bench wouldn't start: {}", why); }

Result<val::JsonValue> bench_ask(js::PageRunner& bench, std::string_view expression) {
  const std::string answer = TRY(bench.ask(common::format("(({}) ?? null)", expression)));
  return val::parse(answer);
}

Result<val::JsonValue> bench_ask(Studio& studio, std::string_view expression) {
  if (!studio.bench) return fail("no bench");
  return bench_ask(*studio.bench, expression);
}

std::string bench_open_expression(std::string_view name, std::string_view page, bool keep_edits,
                                  std::string_view floor, std::span<const std::string> left_out) {
  const std::vector<text::PageBlock> blocks = text::read_blocks(page);
  const std::string page_floor_text = page_floor(blocks, floor, left_out);
  return krbench::open({.name = name,
                        .floor = page_floor_text,
                        .models = sent_block(blocks, "models", left_out),
                        .poses = sent_block(blocks, "poses", left_out),
                        .bodies = sent_block(blocks, "bodies", left_out)},
                       keep_edits);
}

Result<val::JsonValue> bench_open_game(js::PageRunner& bench, std::string_view name, std::string_view page,
                                       bool keep_edits, std::string_view floor, std::span<const std::string> left_out) {
  return bench_ask(bench, bench_open_expression(name, page, keep_edits, floor, left_out));
}

std::string setup_floor(const Studio& studio) { return setup::value_text(studio.setup.single(setup::key::kFloor)); }

namespace {

// Whether the bench answers at all: once a call into it has run past the script limit (a
// game's code that loops), it answers nothing ever again.
bool bench_answers(js::PageRunner& bench) { return bench_ask(bench, "true").has_value(); }

// Starts the folder's bench anew in place of one that answers nothing, empty of any game and
// scene; gives whether there is a bench now. One that won't start leaves the studio without a
// bench, and the status says why.
bool restart_bench(Studio& studio) {
  studio.bench.reset();
  studio.scene.bench_sent = {};
  if (!studio.games_folder) return false;
  Result<js::PageRunner> started = bench_start(studio.games_folder->path);
  if (!started) {
    studio.set_status(bench_wont_start(started.error()), true);
    return false;
  }
  studio.bench = std::move(*started);
  return true;
}

// Sends the open game to the bench, leaving out its unreadable blocks, and makes the poses state
// of the answer; gives whether there is a bench afterwards. A game whose code stops the bench
// stops it for itself alone: the bench starts anew for the game without its bodies, and a bench
// some earlier game stopped is started anew before this game is sent.
bool open_on_bench(Studio& studio, bool keep_edits) {
  if (!bench_answers(*studio.bench) && !restart_bench(studio)) return false;
  OpenGame& game = *studio.game;
  std::vector<std::string> left_out;
  for (const UnreadBlock& block : game.unreadable) left_out.push_back(block.name);
  Result<val::JsonValue> poses =
      bench_open_game(*studio.bench, game.title, game.page, keep_edits, setup_floor(studio), left_out);
  if (!poses && !game.unread("bodies")) {
    game.unreadable.push_back({"bodies", common::format("Couldn't read {}'s bodies: {}", game.title, poses.error())});
    if (!bench_answers(*studio.bench)) {
      if (!restart_bench(studio)) return false;
      left_out.emplace_back("bodies");
      (void)bench_open_game(*studio.bench, game.title, game.page, keep_edits, setup_floor(studio), left_out);
    }
  }
  // A block the bodies are built from that couldn't be read is why there are none to show.
  for (const std::string_view name : {"models", "poses", "bodies"}) {
    if (const UnreadBlock* unread = game.unread(name)) {
      studio.poses_state = val::JsonValue(val::JsonValue::Object{{"ok", false}, {"none", unread->why}, {"name", game.title}});
      return true;
    }
  }
  studio.poses_state = std::move(*poses);
  return true;
}

}  // namespace

void show_game_on_bench(Studio& studio) {
  if (!studio.bench || !studio.game) return;
  if (!open_on_bench(studio, false)) return;

  studio.scene.model_names.clear();
  if (Result<val::JsonValue> names = bench_ask(*studio.bench, krbench::scene_names())) {
    if (const val::JsonValue::Array* list = names->as_array()) {
      for (const val::JsonValue& name : *list) {
        const std::string* text = name.as_string();
        studio.scene.model_names.push_back(text != nullptr ? *text : val::to_script(name));
      }
    }
  }
  Result<val::JsonValue> kit = bench_ask(*studio.bench, krbench::state(StudioScreen::kit));
  studio.kit_state = kit ? std::move(*kit) : val::JsonValue(nullptr);
}

void reopen_game_on_bench(Studio& studio) {
  if (!studio.bench || !studio.game) return;
  (void)bench_ask(*studio.bench, krbench::poses_saved());
  (void)open_on_bench(studio, true);
}

void bench_frame(Studio& studio, std::optional<StudioScreen> view, std::uint32_t width, std::uint32_t height) {
  if (!studio.bench) return;
  const double clock = 1000 + std::chrono::duration<double, std::milli>(Clock::now() - studio.start).count();
  const std::uint32_t lines = setup::floor_lines(setup_floor(studio)).first;
  (void)bench_ask(*studio.bench, krbench::show(view, width, height, lines));
  const Result<void> drawn = tick_and_draw(studio, clock);

  Result<val::JsonValue> state = bench_ask(*studio.bench, krbench::state(view));
  pass_on_errors(*studio.bench);
  if (!drawn) say_bench_failed(studio, drawn.error());

  val::JsonValue& cached = view == StudioScreen::poses   ? studio.poses_state
                           : view == StudioScreen::scene ? studio.scene_state
                                                         : studio.kit_state;
  cached = state ? std::move(*state) : val::JsonValue(nullptr);
  // Only an answered state says whether the poses changed: a failed question leaves the edits
  // in the change list.
  if (view == StudioScreen::poses && state && studio.game) {
    const val::JsonValue* changed = cached.get("changed");
    const std::string* text = changed != nullptr ? changed->as_string() : nullptr;
    studio.set_change("poses", text != nullptr ? std::optional<std::string>(*text) : std::nullopt);
  }
}

std::optional<std::pair<float, float>> bench_picture_size(const Studio& studio) {
  if (!studio.bench_picture_drawn || !studio.renderer) return std::nullopt;
  const std::optional<std::pair<std::uint32_t, std::uint32_t>> size = studio.renderer->picture_size();
  if (!size) return std::nullopt;
  return std::pair{static_cast<float>(size->first), static_cast<float>(size->second)};
}

void bench_view(Studio& studio, ui::Ui& ui, const ui::Rect& rect, StudioScreen screen, std::string_view hud) {
  const auto whole = [](float v) { return static_cast<std::uint32_t>(std::lround(std::max(v, 0.0f))); };
  bench_frame(studio, screen, whole(rect.width), whole(rect.height));
  ui.fill(rect, kViewBack);

  if (const std::optional<std::pair<float, float>> picture = bench_picture_size(studio);
      picture && picture->first > 0 && picture->second > 0) {
    float u = 1, v = 1;
    const val::JsonValue& state = screen == StudioScreen::poses ? studio.poses_state : studio.kit_state;
    const val::JsonValue* canvas = state.get("canvas");
    const val::JsonValue::Array* pair = canvas != nullptr ? canvas->as_array() : nullptr;
    if (pair != nullptr && pair->size() == 2 && (*pair)[0].as_number() && (*pair)[1].as_number()) {
      u = std::min(static_cast<float>(*(*pair)[0].as_number()) / picture->first, 1.0f);
      v = std::min(static_cast<float>(*(*pair)[1].as_number()) / picture->second, 1.0f);
    }
    ui.picture(rect, 0xffffffff, {0, 0, u, v});
  }

  if (const std::optional<ui::DragMove> moved = ui.drag(common::format("{}.view", screen_name(screen)), rect)) {
    // The view is never let go of: once dragged, it stays where it was put.
    if (const std::optional<std::string> turn = krbench::turn(screen, moved->dx * 0.01 / studio.window_scale)) {
      studio.bench_do(*turn);
    }
  }

  const float s = ui.scale;
  ui.push_clip(rect);
  ui.text(rect.x + 5 * s, rect.y + 4 * s, hud, kHud);
  ui.pop_clip();
}

void Studio::bench_do(std::string_view expression) {
  if (!bench) return;
  if (Result<val::JsonValue> answer = bench_ask(*bench, expression); !answer) {
    say_bench_failed(*this, answer.error());
  }
}

}  // namespace studio
