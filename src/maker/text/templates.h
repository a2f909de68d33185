// The pages a new game starts from: a 2D page on Mur2D and a 3D page on Mur3D with a scene
// block. Both carry the game's setup as its profile and camera blocks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "val/json_value.h"

namespace text {

// What a template is filled from.
struct NewPage {
  std::string id;           // the game's id
  std::string title;        // the game's name as the user typed it
  val::JsonValue profile;   // written as PROFILE
  val::JsonValue camera;    // written as CAMERA
};

std::string page_2d(const NewPage& page);
std::string page_3d(const NewPage& page);
std::string page_3d_with_scene(const NewPage& page, std::string_view scene);

// The page's opening lines, up to and including "<body>".
std::vector<std::string> page_head(std::string_view title, std::string_view style);

// The profile block, a line feed and the camera block, markers included.
std::string setup_blocks(const NewPage& page);

// "&", double quote, "<" and ">" written as HTML entities; everything else as it is.
std::string escape_html(std::string_view text);
std::string escape_char(char32_t character);

// The title as it stands in the script's opening comment: every "*/" removed (until none is
// left) and the element-ending "</" and "<!--" defused.
std::string comment_title(std::string_view title);

// The title as the 2D page draws it in its font: upper case, only A to Z, digits and a few
// marks; "NEW GAME" when nothing is left. Not quoted.
std::string font_title(std::string_view title);

}  // namespace text
