#include "studio/bench.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <format>
#include <utility>
#include <vector>

#include "js/block_value.h"
#include "maker/setup/catalogues.h"
#include "maker/setup/game_setup.h"
#include "maker/text/blocks.h"
#include "maker/val/read.h"
#include "maker/val/write.h"
#include "stream/decode.h"
#include "studio/studio.h"
#include "ui/ui.h"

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

// The profile's floor when it names one as text, else the fallback.
std::string page_floor(const std::vector<text::PageBlock>& blocks, std::string_view fallback) {
  const text::PageBlock* profile = find_block(blocks, "profile");
  if (profile == nullptr) return std::string(fallback);
  Result<std::optional<val::JsonValue>> value = js::eval_block_value(profile->text, "PROFILE");
  if (!value || !*value) return std::string(fallback);
  const val::JsonValue* floor = (*value)->get("floor");
  const std::string* text = floor != nullptr ? floor->as_string() : nullptr;
  return text != nullptr ? *text : std::string(fallback);
}

std::string quoted_block(const std::vector<text::PageBlock>& blocks, std::string_view name) {
  const text::PageBlock* block = find_block(blocks, name);
  return block != nullptr ? val::quote(block->text) : "null";
}

std::string bodies_value(const std::vector<text::PageBlock>& blocks) {
  const text::PageBlock* bodies = find_block(blocks, "bodies");
  if (bodies == nullptr) return "null";
  std::string attrs;
  for (const auto& [key, value] : bodies->attributes) {
    if (!attrs.empty()) attrs += ", ";
    attrs += std::format("{}: {}", val::quote(key), val::quote(value));
  }
  return std::format("{{ text: {}, attrs: {{ {} }} }}", val::quote(bodies->text), attrs);
}

// Ticks the bench and draws what it drew; the first failure's text.
Result<void> tick_and_draw(Studio& studio, double clock) {
  const js::PageTake take = TRY(studio.bench->tick(clock));
  const std::vector<stream::DrawRecord> records = TRY(stream::decode(take.words, take.blobs));
  if (!studio.renderer) return {};
  TRY(studio.renderer->draw_frame(records));
  if (take.frame && studio.renderer->has_picture()) studio.bench_picture_drawn = true;
  return {};
}

// The bench's console errors go to standard error; the rest is dropped.
void pass_on_errors(js::PageHost& bench) {
  std::vector<js::ConsoleLine> lines = std::exchange(bench.state().log, {});
  for (const js::ConsoleLine& line : lines) {
    if (line.kind == "error") std::fputs(std::format("[bench] {}\n", line.text).c_str(), stderr);
  }
}

}  // namespace

Result<js::PageHost> bench_start(const std::filesystem::path& games_folder, const std::atomic<bool>* closing) {
  js::HostSettings settings = js::HostSettings::make(games_folder, std::string(kBenchPage));
  settings.html = std::string(kBenchHtml);
  settings.bench = true;
  settings.closing = closing;
  js::PageHost bench = TRY(js::PageHost::open(std::move(settings)));
  const val::JsonValue ok = TRY(bench_ask(bench, "KRBench.ok"));
  if (!val::JsonValue::eq(ok, true)) return fail("Mur3D gave the bench no GL");
  return bench;
}

Result<val::JsonValue> bench_ask(js::PageHost& bench, std::string_view expression) {
  const std::string answer = TRY(bench.ask(std::format("(({}) ?? null)", expression)));
  return val::parse(answer);
}

Result<val::JsonValue> bench_ask(Studio& studio, std::string_view expression) {
  if (!studio.bench) return fail("no bench");
  return bench_ask(*studio.bench, expression);
}

std::string bench_open_expression(std::string_view name, std::string_view page, bool keep_edits,
                                  std::string_view floor) {
  const std::vector<text::PageBlock> blocks = text::read_blocks(page);
  return std::format("KRBench.open({{ name: {}, floor: {}, models: {}, poses: {}, bodies: {} }}, {})",
                     val::quote(name), val::quote(page_floor(blocks, floor)), quoted_block(blocks, "models"),
                     quoted_block(blocks, "poses"), bodies_value(blocks), keep_edits ? "true" : "false");
}

Result<val::JsonValue> bench_open_game(js::PageHost& bench, std::string_view name, std::string_view page,
                                       bool keep_edits, std::string_view floor) {
  return bench_ask(bench, bench_open_expression(name, page, keep_edits, floor));
}

std::string setup_floor(const Studio& studio) { return setup::value_text(studio.setup.single(setup::key::kFloor)); }

void show_game_on_bench(Studio& studio) {
  if (!studio.bench || !studio.game) return;
  Result<val::JsonValue> poses = bench_open_game(*studio.bench, studio.game->title, studio.game->page, false,
                                                 setup_floor(studio));
  studio.poses_state = poses ? std::move(*poses) : val::JsonValue(nullptr);

  studio.scene.model_names.clear();
  if (Result<val::JsonValue> names = bench_ask(*studio.bench, "KRBench.scene.names()")) {
    if (const val::JsonValue::Array* list = names->as_array()) {
      for (const val::JsonValue& name : *list) {
        const std::string* text = name.as_string();
        studio.scene.model_names.push_back(text != nullptr ? *text : val::to_script(name));
      }
    }
  }
  Result<val::JsonValue> kit = bench_ask(*studio.bench, "KRBench.kit.state()");
  studio.kit_state = kit ? std::move(*kit) : val::JsonValue(nullptr);
}

void reopen_game_on_bench(Studio& studio) {
  if (!studio.bench || !studio.game) return;
  (void)bench_ask(*studio.bench, "KRBench.poses.saved()");
  Result<val::JsonValue> poses = bench_open_game(*studio.bench, studio.game->title, studio.game->page, true,
                                                 setup_floor(studio));
  studio.poses_state = poses ? std::move(*poses) : val::JsonValue(nullptr);
}

void bench_frame(Studio& studio, std::string_view view, std::uint32_t width, std::uint32_t height) {
  if (!studio.bench) return;
  const double clock = 1000 + std::chrono::duration<double, std::milli>(Clock::now() - studio.start).count();
  const std::uint32_t lines = setup::floor_lines(setup_floor(studio)).first;
  (void)bench_ask(*studio.bench, std::format("(KRBench.show({}), KRBench.view({}, {}, {}))", val::quote(view), width,
                                             height, lines));
  const Result<void> drawn = tick_and_draw(studio, clock);

  const std::string_view query = view == "poses"   ? "KRBench.poses.state()"
                                 : view == "scene" ? "KRBench.scene.state()"
                                                   : "KRBench.kit.state()";
  Result<val::JsonValue> state = bench_ask(*studio.bench, query);
  pass_on_errors(*studio.bench);
  if (!drawn) studio.set_status(std::format("the bench: {}", drawn.error()), true);

  val::JsonValue& cached = view == "poses" ? studio.poses_state : view == "scene" ? studio.scene_state : studio.kit_state;
  cached = state ? std::move(*state) : val::JsonValue(nullptr);
  // Only an answered state says whether the poses changed: a failed question leaves the edits
  // in the change list.
  if (view == "poses" && state && studio.game) {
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

std::optional<std::string> bench_number(double number) {
  if (!std::isfinite(number)) return std::nullopt;
  return val::number_text(number);
}

void bench_view(Studio& studio, ui::Ui& ui, const ui::Rect& rect, std::string_view screen, std::string_view hud) {
  const auto whole = [](float v) { return static_cast<std::uint32_t>(std::lround(std::max(v, 0.0f))); };
  bench_frame(studio, screen, whole(rect.width), whole(rect.height));
  ui.fill(rect, kViewBack);

  if (const std::optional<std::pair<float, float>> picture = bench_picture_size(studio);
      picture && picture->first > 0 && picture->second > 0) {
    float u = 1, v = 1;
    const val::JsonValue& state = screen == "poses" ? studio.poses_state : studio.kit_state;
    const val::JsonValue* canvas = state.get("canvas");
    const val::JsonValue::Array* pair = canvas != nullptr ? canvas->as_array() : nullptr;
    if (pair != nullptr && pair->size() == 2 && (*pair)[0].as_number() && (*pair)[1].as_number()) {
      u = std::min(static_cast<float>(*(*pair)[0].as_number()) / picture->first, 1.0f);
      v = std::min(static_cast<float>(*(*pair)[1].as_number()) / picture->second, 1.0f);
    }
    ui.picture(rect, 0xffffffff, {0, 0, u, v});
  }

  if (const std::optional<ui::DragMove> moved = ui.drag(std::format("{}.view", screen), rect)) {
    // The view is never let go of: once dragged, it stays where it was put.
    if (const std::optional<std::string> turn = bench_number(moved->dx * 0.01 / studio.window_scale)) {
      studio.bench_do(std::format("KRBench.{}.set({{ turn: {}, held: true }})", screen, *turn));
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
    set_status(std::format("the bench: {}", answer.error()), true);
  }
}

}  // namespace studio
