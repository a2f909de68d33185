// The fixed screen that the painter is checked with: every widget and button style, a selection
// in a focused field, an open list over a button, a scrolled log panel, and a 2 × 2 checker
// picture sampled nearest and linear. Built at scale 2 over three frames of input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/format.h"
#include "ui/ui.h"

namespace screen {

inline constexpr std::uint32_t kWidth = 480;
inline constexpr std::uint32_t kHeight = 420;

// The checker's four texels, RGBA, rows from the top.
inline const std::vector<std::uint8_t> kChecker = {232, 237, 233, 255, 40, 60, 200, 255,
                                                   40,  60,  200, 255, 232, 237, 233, 255};
inline constexpr ui::Rect kNearestChecker{226, 298, 64, 64};
inline constexpr ui::Rect kLinearChecker{292, 298, 64, 64};

inline void draw(ui::Ui& ui) {
  using namespace ui::palette;
  ui.text(12, 10, "KESTRUNE", kAccent, 3, 4);
  const char* labels[] = {"Play", "Kit", "Flat", "Stop", "Pose", "Send"};
  for (unsigned style = 0; style < 6; ++style) {
    const float x = 12 + 76.0f * static_cast<float>(style);
    (void)ui.button(common::format("rest.{}", style), {x, 76, 72, 30}, labels[style], static_cast<ui::ButtonStyle>(style), false);
    (void)ui.button(common::format("chosen.{}", style), {x, 110, 72, 30}, labels[style], static_cast<ui::ButtonStyle>(style), true);
  }
  (void)ui.option_card("card.scene", {12, 148, 140, 52}, "Scene", "a world", false, false);
  (void)ui.option_card("card.setup", {160, 148, 140, 52}, "Setup", "the floor", true, false);
  (void)ui.option_card("card.export", {308, 148, 140, 52}, "Export", "not yet", false, true);
  std::string name = "Hello, Kestrune!";
  std::string empty;
  (void)ui.text_field("field.name", {12, 210, 220, 30}, name, "a name");
  (void)ui.text_field("field.empty", {244, 210, 104, 30}, empty, "a name");
  const std::vector<std::string> items = {"first-game", "kova", "dune run", "orbit"};
  (void)ui.select("pick", {356, 210, 100, 30}, items, 1);
  (void)ui.button("under", {294, 250, 90, 30}, "Under", ui::ButtonStyle::choice, false);  // half under the list
  (void)ui.slider("slide", {12, 254, 150, 20}, 0.4, 0, 1, kAccent);
  ui.progress({176, 256, 112, 16}, 0.25f);
  (void)ui.prompt_line(12, 282, "ready to play");
  ui.log_panel("log", {12, 304, 210, 100},
               "the bench is ready\nopened ~/games with 4 games\nfirst-game: the scene block has 12 things\n"
               "kova: saved\nwarning: dune run has no profile block\nplay: 60 frames a second\nstopped");
  ui.picture(kNearestChecker, 0xffffffff);
}

// The screen's last frame, with the linear checker (picture 1) laid after layer 0.
inline void build(ui::Ui& ui) {
  ui::UiInput open_list;
  open_list.mouse = {380, 225};
  open_list.left_pressed = open_list.left_released = true;
  ui.begin(kWidth, kHeight, open_list);
  draw(ui);
  (void)ui.end_frame();

  const ui::IdHash field = ui::id_hash("field.name");
  ui.focus = field;
  ui.fields[field] = ui::TextFieldState{7, 12, 0};
  ui::UiInput wheel;
  wheel.mouse = {60, 350};
  wheel.wheel = 1;
  ui.begin(kWidth, kHeight, wheel);
  draw(ui);
  (void)ui.end_frame();

  ui::UiInput hover;
  hover.mouse = {170, 90};  // over the flat button
  ui.begin(kWidth, kHeight, hover);
  draw(ui);
  ui.draw_list.push_quad(0, {ui::UiFill::Picture, 1}, {0, 0, kWidth, kHeight}, ui::corners_of(kLinearChecker),
                         {0, 0, 1, 1}, 0xffffffff);
}

}  // namespace screen
