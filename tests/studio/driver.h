// Runs the studio's interface in-process, without a window or a GPU: frames of `Studio::ui` fed
// scripted input, and clicks on widgets where the last frame arranged them.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "studio/studio.h"
#include "ui/ui.h"

namespace studio_test {

class Driver {
 public:
  Driver(studio::Studio& studio, float scale, float width = 1280, float height = 800)
      : studio_(studio), ui_(scale), width_(width), height_(height) {}

  // One frame with this input (the mouse stays where it was unless the input moves it).
  void frame(ui::UiInput input) {
    ui_.begin(width_, height_, std::move(input));
    studio_.ui(ui_);
    clipboard_ = ui_.end_frame();
  }
  void frame() { frame(at(mouse_)); }

  // Where the last frame arranged the widget; none when it wasn't drawn.
  std::optional<ui::Rect> rect(std::string_view id) const {
    const auto found = ui_.rects.find(id);
    if (found == ui_.rects.end()) return std::nullopt;
    return found->second;
  }

  // Presses and releases the left button at the widget's centre in one frame.
  void click(std::string_view id) {
    const std::optional<ui::Rect> where = rect(id);
    ASSERT_TRUE(where.has_value()) << "no " << id << " in the last frame";
    mouse_ = {where->x + where->width / 2, where->y + where->height / 2};
    ui::UiInput input = at(mouse_);
    input.left_pressed = input.left_released = true;
    frame(std::move(input));
  }

  // Clicks the widget, then types the text into it and presses the keys in the next frame.
  void type(std::string_view id, std::string text) {
    click(id);
    ui::UiInput input = at(mouse_);
    input.text = std::move(text);
    frame(std::move(input));
  }

  void resize(float width, float height) {
    width_ = width;
    height_ = height;
  }

  ui::Ui& ui() { return ui_; }
  const std::optional<std::string>& clipboard() const { return clipboard_; }

  static ui::UiInput at(ui::Point mouse) {
    ui::UiInput input;
    input.mouse = mouse;
    return input;
  }

 private:
  studio::Studio& studio_;
  ui::Ui ui_;
  float width_, height_;
  ui::Point mouse_{-1, -1};
  std::optional<std::string> clipboard_;
};

// Where the last frame arranged the widget; a failure and an empty rectangle when it wasn't drawn.
inline ui::Rect rect_of(const Driver& driver, std::string_view id) {
  const std::optional<ui::Rect> rect = driver.rect(id);
  EXPECT_TRUE(rect.has_value()) << id;
  return rect.value_or(ui::Rect{});
}

}  // namespace studio_test
