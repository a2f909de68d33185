// The texts of the profile and camera blocks (without markers): script that declares
// PROFILE and CAMERA from the setup answers.
#pragma once

#include <string>

#include "val/json_value.h"

namespace text {

// "\nconst PROFILE = {\n  " the rows of answers "\n};\n": type, look, players, fps on the first
// row; floor and ceiling; controls, targets, languages; then every other key. Null values and
// empty rows are left out.
std::string profile_block(const val::JsonValue::Object& answers);

// "\nconst CAMERA = " the camera answers as one object ";\n".
std::string camera_block(const val::JsonValue::Object& camera);

// The profile block, a line feed and the camera block, each between its markers.
std::string marked_setup_blocks(const val::JsonValue::Object& profile, const val::JsonValue::Object& camera);

}  // namespace text
