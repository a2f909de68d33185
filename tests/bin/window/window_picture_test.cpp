// What the player's window shows on the private X server, read back from the server, against the
// game's own shot: a 2D canvas that is the whole picture shows pixel for pixel as the shot, at its
// size and scaled twice over (each pixel of the shot a 2 × 2 square), whichever way the player
// puts it into the window (the window's shared-memory image on a CPU adapter).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/format.h"
#include "support/ppm.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A still canvas of `width` × `height` over the whole page, drawn once: boxes of colours whose red
// and blue differ, so that bytes in the wrong order show.
std::string still_canvas_page(int width, int height) {
  return common::format(
      "<!doctype html><html><head><style>html, body {{ margin: 0; height: 100%; background: #000; overflow: hidden; }}"
      " canvas {{ position: absolute; left: 0; top: 0; width: 100%; height: 100%; }}</style></head><body>"
      "<canvas id=\"c\" width=\"{}\" height=\"{}\"></canvas><script src=\"../mur3d.js\"></script><script>"
      "const g = document.getElementById('c').getContext('2d');"
      "for (let y = 0; y < {}; y += 3) for (let x = 0; x < {}; x += 5) {{"
      "  g.fillStyle = `rgb(${{(x * 7) & 255}}, ${{(y * 5) & 255}}, ${{(x * 3 + y * 11 + 40) & 255}})`;"
      "  g.fillRect(x, y, 5, 3); }}</script></body></html>",
      width, height, height, width);
}

// The one top-level window's pixels, red, green and blue; none where there is no such window.
std::optional<RgbPicture> window_pixels(Display* display) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0 || count == 0)
    return std::nullopt;
  const Window window = children[count - 1];
  XFree(children);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return std::nullopt;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  RgbPicture picture{static_cast<std::uint32_t>(attributes.width), static_cast<std::uint32_t>(attributes.height), {}};
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
    return static_cast<std::uint8_t>((pixel >> shift) & 0xff);
  };
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.rgb.insert(picture.rgb.end(), {channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                                             channel(pixel, image->blue_mask)});
    }
  }
  XDestroyImage(image);
  return picture;
}

// The shot scaled `times` over, each pixel a square.
RgbPicture scaled(const RgbPicture& shot, std::uint32_t times) {
  RgbPicture out{shot.width * times, shot.height * times, {}};
  for (std::uint32_t y = 0; y < out.height; ++y)
    for (std::uint32_t x = 0; x < out.width; ++x) {
      const std::size_t at = (std::size_t{y / times} * shot.width + x / times) * 3;
      out.rgb.insert(out.rgb.end(), shot.rgb.begin() + static_cast<std::ptrdiff_t>(at),
                     shot.rgb.begin() + static_cast<std::ptrdiff_t>(at + 3));
    }
  return out;
}

TEST(WindowPicture, AStillCanvasShowsInTheWindowAsItsShot) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-display.sh";
  struct Case {
    const char* what;
    int width, height;
    std::uint32_t times;
  };
  for (const Case& c : {Case{"the window's size", 640, 360, 1}, Case{"half the window's size", 320, 180, 2}}) {
    SCOPED_TRACE(c.what);
    const TempFolder dir;
    dir.write("games/still/index.html", still_canvas_page(c.width, c.height));
    const fs::path out = dir.path() / "out.txt", shot = dir.path() / "shot.png";
    const std::string command = common::format(
        "SDL_AUDIO_DRIVER=dummy timeout 60 {}/kestrune --games {} --game still --store {} --size 640x360 --mute "
        "--shot {} --after 3 >{} 2>&1",
        KESTRUNE_BINARY_DIR, (dir.path() / "games").string(), (dir.path() / "still.kept").string(), shot.string(),
        out.string());
    int status = -1;
    std::thread player([&] { status = std::system(command.c_str()); });
    // The first status line comes after a second of frames.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (dir.read("out.txt").find(" fps") == std::string::npos && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::optional<RgbPicture> shown;
    if (Display* display = XOpenDisplay(nullptr)) {
      shown = window_pixels(display);
      XCloseDisplay(display);
    }
    player.join();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.read("out.txt");
    ASSERT_TRUE(shown.has_value());
    ASSERT_EQ(std::system(common::format("python3 -c \"from PIL import Image; Image.open('{}').convert('RGB').save('{}')\"",
                                         shot.string(), (dir.path() / "shot.ppm").string())
                              .c_str()),
              0);
    const RgbPicture expected = scaled(read_ppm(dir.path() / "shot.ppm"), c.times);
    ASSERT_EQ(expected.width, 640u);
    ASSERT_EQ(expected.height, 360u);
    ASSERT_EQ(shown->width, expected.width);
    ASSERT_EQ(shown->height, expected.height);
    std::size_t off = 0;
    for (std::size_t k = 0; k < expected.rgb.size(); ++k) off += shown->rgb[k] != expected.rgb[k];
    EXPECT_EQ(off, 0u) << "of " << expected.rgb.size() << " bytes";
  }
}

}  // namespace
