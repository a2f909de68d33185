// The studio's immediate-mode interface kit. Every frame the window hands the frame's input to
// `Ui::begin`; the screens then call widgets in drawing order, and each call draws into the
// frame's draw list and answers at once what the user did with it (clicked, typed, picked,
// dragged). Nothing of a screen is kept between frames but what the `Ui` keeps: the focus, the
// open drop-down list, scroll offsets, the held widget and the focused text field's cursor.
// After the frame the window calls `end_frame` and paints `draw_list` (ui/paint/painter.h).
//
// Offers: the context (`Ui`, `begin`, `hovered`, `note_rect`, the clip stack, the
// press-and-release rule); drawing (`text`, `fill`, `outline`, `line`, `picture`); widgets
// (`button`, `option_card`, `label_size`, `select`, `slider`, `drag`, `progress`, `prompt_line`,
// `ui::flow`); the text field (`text_field`); scroll areas and wrapped text (`begin_scroll`,
// `end_scroll`, `wrap_lines`, `wrapped_text`, `log_panel`). Positions are window pixels; sizes
// are multiples of `scale`. Widget ids are texts hashed with `ui::id_hash`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/draw_list.h"
#include "ui/font.h"
#include "ui/id_hash.h"
#include "ui/input.h"
#include "ui/metrics.h"
#include "ui/palette.h"
#include "ui/rect.h"

namespace ui {

using palette::Colour;

// The kit's button styles. Each draws an outline under the mouse but for flat, and these looks:
enum class ButtonStyle : unsigned {
  plain = 0,          // a light label; selected: outline and label in the warning colour
  choice = 1,         // a dim label; selected: filled in the accent colour
  flat = 2,           // no outline, the label at the left (a list's row); selected: filled
  warning = 3,        // outline and label in the warning colour, selected or not
  tab = 4,            // as choice (the header's tabs)
  warned_choice = 5,  // as choice, but selected in the warning colour
};

// An open drop-down list: the drop-down that opened it and where the list lies.
struct UiPopup {
  IdHash owner = 0;
  Rect rect;
};

// The drag area being dragged and where the mouse was when it last reported.
struct UiDrag {
  IdHash id = 0;
  Point last;
};

// The edit state of the focused text field; indexes count characters, not bytes. There is a
// selection when `anchor` holds a value other than `cursor`.
struct TextFieldState {
  std::optional<std::size_t> anchor;
  std::size_t cursor = 0;
  std::size_t first = 0;  // the first character shown
  friend bool operator==(const TextFieldState&, const TextFieldState&) = default;
};

// What the press-and-release rule found for a widget in this frame.
struct Press {
  IdHash id = 0;
  bool hovered = false;
  bool clicked = false;
};

// A drag area's report: the horizontal movement since its last report, and the mouse's y.
struct DragMove {
  float dx = 0;
  float y = 0;
  friend bool operator==(const DragMove&, const DragMove&) = default;
};

struct FlowLayout {
  std::vector<Rect> rects;  // one for each size, in order
  float height = 0;
};

// Arranges sizes left to right in rows `width` wide with `gap` between items and rows; an item
// that doesn't fit starts a new row, and one wider than the width gets a row of its own.
FlowLayout flow(float x, float y, float width, std::span<const Size> sizes, float gap);

// Looks a widget's rectangle up by its id text without making a string.
struct IdTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
};
using RectTable = std::unordered_map<std::string, Rect, IdTextHash, std::equal_to<>>;

class Ui {
 public:
  // The empty context at the given interface scale; the window is 0 × 0 until the first `begin`.
  explicit Ui(float scale);

  // --- State (see `begin` for what a frame keeps) ---
  std::optional<IdHash> active;     // the widget the left button went down on
  std::optional<IdHash> focus;      // the text field that receives typed text and keys
  std::optional<UiDrag> dragging;   // the drag area being dragged (`drag` names the widget)
  std::optional<UiPopup> popup;     // the open drop-down list
  PixelFont font;
  UiInput input;                    // this frame's input
  DrawList draw_list;               // this frame's quads
  std::vector<Rect> clips;          // the clip stack; the last entry is the current clip
  std::optional<std::string> clipboard;  // text copied or cut, waiting for the window
  std::unordered_map<IdHash, float> scroll;  // scroll offsets of scroll areas
  RectTable rects;                  // where each widget drawn this frame lies, by id text
  std::unordered_map<IdHash, TextFieldState> fields;  // the focused text field's state
  float width = 0;                  // the window's inner size in pixels
  float height = 0;
  int layer = 0;                    // 0 the base layer, 1 the layer over it
  UiScale scale;                    // the interface scale s, held within 1 to 5

  // --- Frame cycle ---

  // Starts a frame: takes the size and input, empties the draw list and `rects`, makes the clip
  // stack the whole window, sets `layer` to 0, and lets go of `active` and `dragging` unless the
  // left button is down or was released in this input. An open list whose drop-down wasn't
  // drawn in the last frame is closed. Focus, scroll offsets, field states and the clipboard stay.
  void begin(float width, float height, UiInput input);

  // The window's duties after the frame: lets go of `active` and `dragging` when the left button
  // was released in this frame, and hands over `clipboard` (leaving none) for the system
  // clipboard.
  std::optional<std::string> end_frame();

  // --- Context ---

  // Whether the mouse lies inside the rect and the current clip, and, on layer 0, outside an
  // open drop-down list (or one closed earlier in this frame).
  bool hovered(const Rect& rect) const;
  // Records the widget's rectangle under its id when it overlaps the current clip.
  void note_rect(std::string_view id, const Rect& rect);
  // Pushes the rect cut to the current clip; `pop_clip` never removes the last entry.
  void push_clip(const Rect& rect);
  void pop_clip();
  // The current clip. A widget called before the first `begin` stops the program.
  const Rect& clip() const;
  // Every interactive widget's rule: record the rect; a press while hovered makes the widget
  // active and takes the focus away; it is clicked when hovered, released this frame and active.
  Press press_and_release(std::string_view id, const Rect& rect);

  // --- Drawing, in the current clip and layer ---

  // One line of text: size multiplies the unit, spacing (pixels) is added to every advance.
  // Characters the font lacks draw as "?".
  void text(float x, float y, std::string_view text, Colour colour, float size = 1, float spacing = 0);
  void fill(const Rect& rect, Colour colour);
  // Four thin boxes along the rect's edges, inside it.
  void outline(const Rect& rect, Colour colour);
  void line(Point a, Point b, float thickness, Colour colour);
  // The screen's picture (picture 0 of the painter's list) over the rect, tinted by the colour;
  // `texture` gives the corners of the picture shown (0 to 1 each way), all of it by default.
  void picture(const Rect& rect, Colour tint, const Corners& texture = {0, 0, 1, 1});

  // --- Widgets ---

  // A box in one of the kit's button styles with a one-line label; answers whether it was clicked.
  bool button(std::string_view id, const Rect& rect, std::string_view label, ButtonStyle style, bool selected);
  // A two-line choice card; never clicked when disabled.
  bool option_card(std::string_view id, const Rect& rect, std::string_view title, std::string_view note,
                   bool selected, bool disabled);
  // The size an option card needs for these texts, at least `min_width` wide.
  Size label_size(std::string_view title, std::string_view note, float min_width) const;
  // A drop-down box; a click opens its list below it from the next frame on, drawn on layer 1.
  // Answers the index picked in this frame.
  std::optional<std::size_t> select(std::string_view id, const Rect& rect, std::span<const std::string> items,
                                    std::size_t current);
  // A track with a knob; answers the new value while it is held and moved.
  std::optional<double> slider(std::string_view id, const Rect& rect, double value, double low, double high,
                               Colour colour);
  // An area that reports mouse movement while the left button, pressed on it, is held.
  std::optional<DragMove> drag(std::string_view id, const Rect& rect);
  void progress(const Rect& rect, float fraction);
  // ">" and the text in capitals; answers the line's height.
  float prompt_line(float x, float y, std::string_view text);

  // A one-line text field editing `text` in place; answers whether the text changed.
  bool text_field(std::string_view id, const Rect& rect, std::string& text, std::string_view placeholder);

  // --- Scroll areas and wrapped text ---

  // Clips to the area and answers its offset: content at cy goes to area.y − offset + cy.
  float begin_scroll(std::string_view id, const Rect& area);
  // Ends the area: applies the wheel when it is hovered and its content is taller than it (else
  // the wheel stays for the area that holds it), clamps and keeps the offset, and draws the scroll
  // bar when the content is taller than the area.
  void end_scroll(std::string_view id, const Rect& area, float content_height);
  // The text broken into lines that fit the width: between words, a longer word in pieces.
  std::vector<std::string> wrap_lines(std::string_view text, float width) const;
  // Draws the wrapped lines one under another; answers their height.
  float wrapped_text(float x, float y, float width, std::string_view text, Colour colour);
  // A boxed, scrolling, wrapped text.
  void log_panel(std::string_view id, const Rect& rect, std::string_view text);

 private:
  void solid_quad(const Corners& position, Colour colour);

  font::GlyphLookup glyphs_;
  bool popup_owner_drawn_ = false;  // whether the open list's drop-down was called this frame
  // A list picked from in this frame still lay over layer 0 when the frame's input came: it
  // blocks what is drawn after it until the frame ends, or a press and release in one frame on
  // an item would click the widget beneath it too.
  std::optional<Rect> closed_list_;
};

}  // namespace ui
