// The studio's whole state: one record, made when the studio window starts and changed by every
// screen and flow from then on. Screens ask the window for what needs it (folder dialogs, the
// system clipboard, exports) through the request queue; the window carries the requests out
// after the frame.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/disk_thread.h"
#include "common/result.h"
#include "devices/pads.h"
#include "devices/sound_output.h"
#include "editor/scene.h"
#include "js/page_runner.h"
#include "maker/games.h"
#include "maker/setup/game_setup.h"
#include "maker/text/blocks.h"
#include "player/frame_renderer.h"
#include "player/page_opening.h"
#include "render/gpu_context.h"
#include "site/exports/exports.h"
#include "site/worker.h"
#include "studio/recent.h"
#include "studio/unsaved_copies.h"
#include "ui/rect.h"
#include "val/json_value.h"

namespace ui {
class Ui;
}

namespace studio {

class BenchOpening;

using Clock = std::chrono::steady_clock;

// The screens, numbered as the studio names them.
enum class StudioScreen : std::uint8_t { folders = 0, scene = 1, setup = 2, poses = 3, kit = 4, play = 5 };

// "folders", "scene", "setup", "poses", "kit", "play": in the title, `--screen`, shots and the
// header's tab ids.
std::string_view screen_name(StudioScreen screen);

// What a screen asks of the window, carried out after the frame.
struct StudioRequest {
  enum Kind : std::uint8_t {
    choose_games_folder = 0,          // the folder dialog, to open a games folder
    choose_or_make_games_folder = 1,  // the folder dialog, to make a folder a games folder
    export_game = 2,                  // the folder dialog, to export the open game into
    copy_text = 3,                    // the system clipboard
  };
  Kind kind = choose_games_folder;
  std::string text;  // the export's kind ("app" or "web"), or the text to copy
};

// A marked block of the open game that couldn't be read (it throws, loops, doesn't parse, runs
// out of its memory), and why: the studio never replaces it, so a save leaves it byte for byte.
struct UnreadBlock {
  std::string name;
  std::string why;  // maker::block_run_warning's text
};

// The game being edited.
struct OpenGame {
  std::string id;
  std::string title;  // as the games folder lists it, else the id
  std::string page;   // its index.html as last read or saved
  std::vector<text::PageChange> changes;  // unsaved block texts, one a block, in first-changed order
  // The blocks the studio reads that didn't run on their own: the scene, models and poses when
  // the game was opened, the profile and camera each time the setup is rebuilt.
  std::vector<UnreadBlock> unreadable = {};

  // The block's entry in `unreadable`; none when it was read (or isn't there).
  const UnreadBlock* unread(std::string_view name) const;
};

// With Ctrl held, the key that stops the game played inside the studio (its bar says so).
inline constexpr std::string_view kStopKey = ".";

// The game being played inside the studio.
struct PlayRun {
  std::string title;  // the open game's title when play began
  std::vector<double> work_times;  // ms, each tick of the current second
  player::FrameRenderer renderer;
  js::PageRunner page;
  Clock::time_point started;
  Clock::time_point second_began;
  std::uint32_t frames = 0;  // drawn in the current second
  std::uint32_t fps = 0;     // drawn in the last full second
  double work = 0;           // ms, the median tick of the last full second
  // The first frame's tick (and the controllers' states it took), run as the page opened.
  std::optional<player::FirstTick> first_tick;
  // The game's own close (js/leaving.h): asked when the user stops it while a call into it runs.
  std::shared_ptr<js::Closing> stop;
};

// A game's page on its way to the play screen: opened, and ticked once, on a thread of its own
// while the studio draws on; its renderer was made meanwhile.
struct PlayOpening {
  std::string title;  // the open game's title when play was asked for
  std::unique_ptr<player::PageOpening> page;
  player::FrameRenderer renderer;
  std::array<double, 3> screen;  // the page's screen as it was opened: CSS width, height, pixel ratio
  std::shared_ptr<js::Closing> stop;  // the game's own close, asked when play stops while it opens
};

// A check or send on its way to the games site: its worker's one reply comes through `reply`.
struct SiteJob {
  std::string action;  // "check" or "send"
  site::ReplyReceiver reply;
};

// The setup screen's site buttons, for one game at a time.
struct SiteState {
  std::optional<SiteJob> job;
  std::vector<std::string> report_lines;
  std::string report_game;  // the id of the game the report and the job belong to
  std::string version;      // the version field; when not blank it replaces the profile's
  bool last_check_passed = false;
  // The report's first line is good news: the last check passed (as the site client judged its
  // answer), or the game was sent.
  bool good_news = false;
};

// The two ways of asking for a games folder.
enum class FolderMode : std::uint8_t { open = 0, make = 1 };

// The functions come in groups, each naming the .cpp file that holds it; the data follow.
struct Studio {
  // --- Making it (studio.cpp).
  // Reads the recent list from `app_folder` and, given a GPU, makes the bench's renderer (the
  // only failure: its programs don't compile on the device). Without a GPU the studio still
  // builds its interface, which is how its screens are tried without a window. With
  // `pipelines_ahead` its renderers begin their pipelines when made (player/renderer_options.h).
  static Result<Studio> create(std::shared_ptr<render::GpuContext> gpu, std::filesystem::path app_folder,
                               bool pipelines_ahead = false);

  // --- The interface (main_screen.cpp): builds one frame of the whole studio into the `Ui`.
  void ui(ui::Ui& ui);

  // --- The window (studio.cpp).
  // The window's inner size in pixels (0 allowed) and its scale factor; a played page is told.
  void resize(std::uint32_t width, std::uint32_t height, double scale);
  // How the bench's and a played game's renderers draw: the engine's own rung.
  player::RendererOptions renderer_options() const {
    player::RendererOptions options = player::options_for_rung(0);
    options.pipelines_ahead = pipelines_ahead;
    return options;
  }

  // --- Play inside the studio (play.cpp).
  // Begins playing the open game with its unsaved changes: its page opens (and ticks once) on a
  // thread of its own while the studio goes on drawing the screen it is on, and the play screen
  // comes with the game's first picture (finish_play). While a page is opening already, nothing.
  // Fails at once with "open a game first", "no GPU to play the game on", text::write_blocks's
  // error or the renderer's; a page that can't be opened fails finish_play.
  Result<void> play();
  // Once the page play() opens is ready (at once, waiting for it, with `wait`), makes it the run
  // and shows the play screen; nothing without a page opening. Fails with the page's error as
  // js::PageHost::open words it, the opening then dropped. Each studio frame calls it first and
  // puts a failure into the status: "Couldn't play it: {}".
  Result<void> finish_play(bool wait);
  void play_key(std::string_view type, std::string_view key, std::string_view code, bool repeat);
  void stop_play();
  void pump_play_sound();

  // --- Games folders and games (games.cpp).
  // Lists the folder, starts its bench, puts it first in the recent list (and recent.json),
  // and opens its first game ("kova" when it has one), choosing the screen. A bench started
  // `ahead` for the same folder is taken instead of starting one. Fails with the folder's listing
  // error, "the maker's bench wouldn't start: {}", or open_game's error.
  Result<void> open_games_folder(const std::filesystem::path& folder, BenchOpening* ahead = nullptr);
  // The same behind the leave guard: when the guard warns, nothing happens and nothing fails;
  // otherwise fails as open_games_folder does.
  Result<void> switch_games_folder(const std::filesystem::path& folder, BenchOpening* ahead = nullptr);
  // Makes the folder (and those above it), writes the engines it lacks, opens it. Fails with
  // "{folder}: {reason}" when it can't be made, an engine's write error, or as open_games_folder.
  Result<void> make_games_folder(const std::filesystem::path& folder);
  // Asks the window for the folder dialog after this frame.
  void browse_for_games_folder(FolderMode mode);
  // Reads the game's page and makes it the open game, with no changes; the status says where
  // changes to it kept aside at a close by signal are. Fails with "no games folder open", or as
  // maker::read_page does (the open game is then unchanged).
  Result<void> open_game(std::string_view id);
  // Makes a new game from the setup answers and the new-game fields, and opens it. Fails with
  // "{id} has changes not saved ({names}): save them first", "open a games folder first", or as
  // maker::new_game and open_game do.
  Result<void> make_game();
  // Rebuilds the setup answers from the open game's profile and camera blocks, noting each that
  // doesn't run as unreadable.
  void reload_setup();

  // --- The change list, the leave guard and saving (changes.cpp; bench_do: bench.cpp).
  // Records a block's new text; none removes the block's entry. Without an open game, or for a
  // block that couldn't be read, nothing.
  void set_change(std::string_view name, std::optional<std::string> text);
  // Records the open game's changes where a close by signal finds them (`unsaved`); nothing
  // without a record to keep them in.
  void record_unsaved() const;
  // Whether the caller may drop the open game's changes: false (with a warning in the status)
  // the first time; true when asked again within 6 seconds, or when there is nothing to lose.
  bool may_leave();
  // Whether may_leave would give true now; changes nothing.
  bool may_leave_now() const;
  // Writes every change into the page, refusing when the file changed since it was read. Fails
  // as maker::save_page does; the changes are then kept.
  Result<void> save();
  // Puts the setup answers into the change list as the profile and camera blocks; a block that
  // couldn't be read is left as it is, and the status says so.
  void put_setup();
  // Runs one expression on the bench for its effect; a failure goes into the status.
  void bench_do(std::string_view expression);

  // --- Checks and sends to the games site (site_jobs.cpp).
  // Packs the open game, as saved, and hands it to a worker of its own; nothing while a job runs.
  void start_site_job(std::string_view action);
  // Takes the running job's reply, when it has come, into the report lines. Once a frame.
  void poll_site_job();

  // --- Exports (exporting.cpp).
  // Asks the window for the export's folder dialog after this frame; kind "app" or "web".
  void browse_for_export(std::string_view kind);
  // Writes the open game, as saved, as its own app ("app") or a web folder (any other kind) in
  // the destination, and says so in the status.
  Result<exports::ExportResult> export_game(std::string_view kind, const std::filesystem::path& destination);

  // --- The disk (disk.cpp).
  // Does `work` on the studio's disk thread (which does what was handed over before first) and
  // waits for it, the window hearing its close meanwhile (while_disk_works): a disk that doesn't
  // answer (a frozen file system) holds the studio only until a close (the close button, a quit,
  // a closing signal), and `common::kDiskGrace` after the close was heard (`closed_at`) the wait
  // is given up and the work done alone. Gives whether the work was done.
  bool wait_on_disk(std::function<void()> work);
  // The window carries its close out: the close counts from when it was heard (`closed_at`, now
  // when no wait heard it), and the disk thread's going waits for its work until one grace after
  // that at most. One close, one grace, whichever of them waits.
  void close_begins();
  // The same for work that gives a result; fails as `work` does, or, given up, with "the disk
  // didn't answer …".
  template <class T>
  Result<T> on_disk(std::function<Result<T>()> work) {
    auto answer = std::make_shared<Result<T>>(std::unexpected(std::string()));
    if (!wait_on_disk([answer, work = std::move(work)] { *answer = work(); })) return disk_given_up();
    return std::move(*answer);
  }
  static std::unexpected<std::string> disk_given_up();

  // --- The status line (studio.cpp): an empty text clears it.
  void set_status(std::string text, bool warning);
  void clear_status();
  // The changed blocks' names joined by ", ".
  std::string change_names() const;
  // Nothing when a game is open; else fails with "open a game first", as what works on the open
  // game (play, export, check and send) does.
  Result<void> game_is_open() const;

  // The studio's audio output and controllers, tried once, by the first play.
  std::optional<devices::SoundOutput> sound;
  std::optional<devices::Pads> pads;
  bool sound_tried = false;

  setup::GameSetup setup;         // the setup screen's answers
  std::string new_game_id;        // the setup screen's new-game fields
  std::string new_game_name;
  std::string typed_folder;       // the folders screen's path field
  std::vector<RecentFolder> recent;  // newest first
  SiteState site;
  editor::Scene scene;
  std::vector<StudioRequest> requests;  // taken and emptied by the window after every frame
  std::filesystem::path app_folder;     // where recent.json lies
  // Where the studio's own writes go (recent.json, saves, new games and folders, exports), in
  // order, off the window's thread; going, it waits for them `common::kDiskGrace` at most, and
  // no later than one grace after the close (close_begins).
  common::DiskThread disk;
  // When a close was heard: by a wait on the disk (a close the leave guard then holds clears it),
  // or as the window carried it out.
  std::optional<Clock::time_point> closed_at;
  // Called on the window thread about every frame while the studio waits on its disk thread; gives
  // whether the window heard its close (the window gives it).
  std::function<bool()> while_disk_works;
  bool pipelines_ahead = false;

  std::optional<maker::GamesFolder> games_folder;
  std::optional<OpenGame> game;  // the open game
  // The open game's changes as last recorded, for a close by signal to keep aside; none in a
  // studio that keeps nothing aside (tests).
  std::shared_ptr<UnsavedSnapshot> unsaved;

  std::optional<std::string> status;
  bool status_warning = false;
  std::optional<Clock::time_point> leave_warning;  // when the leave guard last warned

  std::optional<player::FrameRenderer> renderer;  // draws the bench's pictures; none without a GPU
  std::optional<js::PageRunner> bench;
  val::JsonValue poses_state, kit_state, scene_state;  // the bench's last answers
  bool bench_picture_drawn = false;                    // set once, never cleared

  std::optional<PlayOpening> play_opening;
  std::optional<PlayRun> play_run;
  // Called on the window thread while a call into the played game runs for longer than a frame
  // (the window gives it: it keeps the game's last picture shown and hears a stop or a close,
  // asking the run's `stop`); it must not call into the game's page.
  std::function<void()> while_game_runs;
  std::optional<std::filesystem::path> kept_store;  // --store: every played game's kept values
  std::size_t page_memory_bound = 0;  // the most a played page's memory may take (0: the machine's bound)
  Clock::time_point start;
  std::shared_ptr<render::GpuContext> gpu;
  double window_scale = 1.0;
  std::uint32_t window_width = 1280;
  std::uint32_t window_height = 800;
  std::optional<ui::Rect> play_bar;  // clicks on it stay away from the game
  StudioScreen screen = StudioScreen::folders;
  StudioScreen screen_before_play = StudioScreen::setup;

  // The leave guard's monotonic clock; tests set their own.
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

// The studio's own default answers: the maker's, for a laptop floor, a gaming ceiling, and the
// desktop and the web as targets.
setup::GameSetup studio_default_setup();

// "Kestrune" with no game open; "{game} · Kestrune" while playing; "Kestrune · {game} · {screen}".
std::string window_title(const Studio& studio);

}  // namespace studio
