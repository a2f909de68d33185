// Checks and sends of the open game to the games site, each on a worker thread of its own whose
// one reply the studio takes once a frame without waiting.
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/format.h"
#include "common/terminal_text.h"
#include "maker/block_value.h"
#include "site/client.h"
#include "site/pack.h"
#include "studio/studio.h"
#include "unicode_text/unicode.h"
#include "val/write.h"

namespace studio {
namespace {

// poll_site_job finds the lines to keep by this start, so it must match the format in
// start_site_job.
constexpr std::string_view kLeftOut = "  left out";

// The checks run before anything is read, and game_is_open is what allows the folder and the game
// to be dereferenced further down.
Result<site::SitePack> pack_open_game(const Studio& studio) {
  TRY(studio.game_is_open());
  if (!studio.game->changes.empty()) {
    return fail("there are changes not saved: save them first, so what goes is what's in its page");
  }
  maker::GameProfile profile = maker::read_profile(studio.game->id, studio.game->title, studio.game->page);
  // A version of spaces alone trims to nothing and leaves the profile's own.
  if (std::string version = unicode_text::trim_white_space(studio.site.version); !version.empty()) {
    profile.version = std::move(version);
  }
  return site::pack_game(studio.games_folder->path, studio.game->id, studio.game->page, profile);
}

// An entry of a reply as the report shows it: a text as it is, anything else as script text,
// control characters written out visibly.
std::string entry_text(const val::JsonValue& value) {
  if (const std::string* text = value.as_string()) return common::terminal_text(*text);
  return common::terminal_text(val::to_script(value));
}

// Copes with a reply of another shape: the id stays empty and the state keeps its first text. A
// status wins over a state when both are there.
std::vector<std::string> send_lines(const val::JsonValue& reply) {
  std::string id, state = "waiting for review";
  if (reply.as_object() != nullptr) {
    if (const val::JsonValue* given = reply.get("id")) id = entry_text(*given);
    if (const val::JsonValue* status = reply.get("status")) {
      state = entry_text(*status);
    } else if (const val::JsonValue* named = reply.get("state")) {
      state = entry_text(*named);
    }
  }
  return {common::format("sent: game {}, {}", id, state),
          "Staff play it before it goes up; its place in the arcade comes when it's approved."};
}

}  // namespace

// Packs on the calling thread, so a refusal shows at once and leaves the old report alone; then
// one detached worker takes the pack. A call while a job is held does nothing.
void Studio::start_site_job(std::string_view action) {
  if (site.job) return;
  Result<site::SitePack> pack = pack_open_game(*this);
  if (!pack) {
    set_status(common::format("Couldn't pack it for Harrowmere: {}", pack.error()), true);
    return;
  }
  std::vector<std::string> left_out;
  // Copied out now, since the pack is moved into the worker's job below.
  for (const std::string& line : pack->left_out) left_out.push_back(common::format("  left out: {}", line));
  auto [sender, receiver] = site::reply_channel();
  std::thread(site::site_worker_main,
              site::SiteJob{.sender = std::move(sender), .pack = std::move(*pack), .action = std::string(action)})
      .detach();
  site.job.emplace(SiteJob{.action = std::string(action), .reply = std::move(receiver)});
  site.report_lines = {action == "send" ? "sending…" : "the site is checking it…"};
  site.good_news = false;
  site.report_lines.insert(site.report_lines.end(), left_out.begin(), left_out.end());
  site.report_game = game->id;
}

void Studio::poll_site_job() {
  if (!site.job) return;
  std::optional<site::SiteReply> reply = site.job->reply.try_receive();
  if (!reply) return;
  // The job is cleared before its reply is handled, so another may start; the action is held by
  // value because the job it came from is gone after this line.
  const std::string action = std::exchange(site.job, std::nullopt)->action;
  std::vector<std::string> kept;
  for (const std::string& line : site.report_lines) {
    if (line.starts_with(kLeftOut)) kept.push_back(line);
  }
  std::vector<std::string> lines;
  if (!*reply) {
    lines = {common::format("the site: {}", reply->error())};
    site.last_check_passed = false;
  } else if (action == "check") {
    site.last_check_passed = site::check_passed(**reply);
    lines = site::check_report_lines(**reply);
  } else {
    // A send uses up the pass, so the send button goes until another check passes.
    site.last_check_passed = false;
    lines = send_lines(**reply);
  }
  // An answered send is good news, but an answered check only if it passed; an error is neither.
  site.good_news = *reply && (action == "send" || site.last_check_passed);
  lines.insert(lines.end(), kept.begin(), kept.end());
  site.report_lines = std::move(lines);
}

}  // namespace studio
