// A game exported as an app by the program, then played by the app from its own folder: under the
// game's name, its kept values in the app's own store, its picture drawn.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/format.h"
#include "support/command_output.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(ExportedApp, PlaysItsGameUnderItsNameFromItsOwnFolder) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-display.sh";
  TempFolder work;
  // The player's box, which also keeps a value.
  std::string page = read_file_text(KESTRUNE_SOURCE_DIR "/tests/bin/games/box/index.html");
  page.insert(page.rfind("</script>"), "localStorage.setItem(\"seen\", \"yes\");\n");
  work.write("games/box/index.html", page);

  const std::string exported = command_output(common::format("{}/kestrune --export app --from {} --id box --to {} 2>&1",
                                                    KESTRUNE_BINARY_DIR, (work.path() / "games").string(),
                                                    (work.path() / "apps").string()));
  const fs::path app = work.path() / "apps/Box";
  ASSERT_TRUE(exported.starts_with(common::format("Box: {} (", app.string()))) << exported;

  // Started from elsewhere, with nothing on the line but a shot.
  const fs::path shot = work.path() / "shot.png", appdata = work.path() / "appdata";
  const std::string played = command_output(common::format(
      "cd / && APPDATA={} SDL_AUDIO_DRIVER=dummy '{}/Box' --shot {} --after 2 --size 640x360 2>&1", appdata.string(),
      app.string(), shot.string()));
  const fs::path kept = appdata / "Kestrune/Box/box.kept";
  EXPECT_NE(played.find("\nBox in Kestrune: "), std::string::npos) << played;
  EXPECT_NE(played.find(common::format("kept in {}\n", kept.string())), std::string::npos) << played;
  EXPECT_NE(played.find(common::format("saved {} (640×360)", shot.string())), std::string::npos) << played;
  EXPECT_NE(read_file_text(kept).find("seen"), std::string::npos);
  // Several colours, none filling nine tenths of the picture.
  EXPECT_EQ(command_output(common::format("python3 -c 'import sys; from PIL import Image; c = Image.open(sys.argv[1]).getcolors(1 << 20); "
                                 "print(len(c) >= 4, max(c)[0] < 0.9 * 640 * 360)' {}",
                                 shot.string())),
            "True True\n");
}

}  // namespace
