// Small games folders for the studio's tests, and a studio without a GPU whose application
// folder is the test's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "common/format.h"
#include "engines/engines.h"
#include "studio/studio.h"
#include "support/temp_folder.h"

namespace studio_test {

// The bench's fixture game: bodies, poses and kit in marked blocks.
inline const std::filesystem::path kBodiesGame =
    std::filesystem::path(KESTRUNE_FIXTURES) / "bench" / "bodies" / "index.html";

// A page with a title and one script of its own holding `script` (marked blocks, say).
inline std::string page(std::string_view title, std::string_view script = "") {
  return common::format("<!doctype html>\n<html><head><title>{}</title></head><body>\n<script>\n{}</script>\n"
                     "</body></html>\n",
                     title, script);
}

// A marked block around its text.
inline std::string block(std::string_view name, std::string_view text) {
  return common::format("/* maker: {} */\n{}\n/* maker: end */\n", name, text);
}

// A studio without a GPU, keeping recent.json in `app`.
inline studio::Studio make_studio(const std::filesystem::path& app) {
  Result<studio::Studio> made = studio::Studio::create(nullptr, app);
  EXPECT_TRUE(made.has_value());
  return std::move(*made);
}

// Writes a game's page into a games folder under the temporary folder.
inline void add_game(const TempFolder& temp, std::string_view folder, std::string_view id, std::string_view text) {
  temp.write(std::filesystem::path(folder) / id / "index.html", text);
}

// Writes the carried Mur3D as the games folder's own engine, so the folder's bench starts and
// the engines note stays away.
inline void write_engine(const TempFolder& temp, std::string_view folder) {
  temp.write(std::filesystem::path(folder) / "mur3d.js", engines::builtin_engine("mur3d.js").value_or(""));
}

}  // namespace studio_test
