/*
 * Sends a pack to the site by running curl and turns what it prints into a JSON value or an error
 * text. check_game and send_game go through ask_about, which limits the size, to ask_site. That
 * one gathers the address and the key, writes the body to a temporary file, runs curl on it and
 * leaves the output to read_answer. check_passed and check_report_lines read the reply afterwards
 * and cope with any JSON shape.
 */
#include "site/client.h"

#include <numeric>

#include "common/format.h"
#include "common/terminal_text.h"
#include "common/utf8.h"
#include "site/body_file.h"
#include "site/curl_child.h"
#include "site/key.h"
#include "site/settings.h"
#include "unicode_text/unicode.h"
#include "val/read.h"
#include "val/write.h"

namespace site {
namespace {

// Holds for "200" to "299", compared as text. An empty status, from output without a line feed,
// fails on its length.
bool is_success(std::string_view status) {
  return status.size() == 3 && status[0] == '2' && status[1] >= '0' && status[1] <= '9' && status[2] >= '0' &&
         status[2] <= '9';
}

// What curl printed: the body, then a line feed and the status code.
SiteReply read_answer(const CurlOutcome& outcome) {
  const std::string out = common::valid_utf8(outcome.out);
  // The last line feed is the one -w puts before the code, so those in the body do no harm:
  // "{}\n\n200" splits into "{}\n" and "200".
  const std::size_t feed = out.rfind('\n');
  const std::string status =
      feed == std::string::npos ? "" : unicode_text::trim_white_space(std::string_view(out).substr(feed + 1));
  const std::string_view body = std::string_view(out).substr(0, feed == std::string::npos ? out.size() : feed);
  if (status == "401") return fail("the site says the key is missing or switched off (401)");
  if (status == "429") return fail("the site says too many asks this hour (429)");
  const std::string trimmed = unicode_text::trim_white_space(body);
  // A refusal is never taken for an answer, JSON or not.
  if (!is_success(status)) {
    return fail("the site answered {}: {}", status, unicode_text::first_characters(trimmed, 200));
  }
  auto value = val::parse(trimmed);
  if (!value) return std::unexpected(not_json_error(status, value.error(), body));
  return value;
}

SiteReply ask_about(std::string_view action, const SitePack& pack) {
  // The sum takes the type of its start value, here 64 bits. It counts the files' own bytes,
  // before quoting or base64 make the body larger.
  const std::uint64_t total = std::accumulate(pack.files.begin(), pack.files.end(), std::uint64_t{0},
                                              [](std::uint64_t sum, const PackFile& file) { return sum + file.bytes.size(); });
  if (total > kMaxPackBytes) {
    return fail("{:.1f} MB: more than goes in one ask (8 MB); big games go in pieces, not built yet",
                static_cast<double>(total) / 1e6);
  }
  return ask_site(action, [&pack](const BodySink& sink) { return request_body(pack, sink); });
}

}  // namespace

SiteReply ask_site(std::string_view action, const BodyWriter& body) {
  // The action goes as it stands into the address and the temporary file's name, so only these two
  // words get past here.
  if (action != "check" && action != "send") return fail("the site has no ask named {}", common::valid_utf8(action));
  // The address and the key come first, so that a failure in either ends the ask before a body
  // file is made.
  const std::string address = TRY(site_address());
  const std::string key = TRY(read_key(key_file_path()));
  // Optional, so that the file can be removed before the function ends; on an early return its
  // destructor does that.
  std::optional<BodyFile> file(TRY(BodyFile::make(action)));
  TRY(file->write(body));

  // -q keeps the user's own curl configuration out, -sS drops the progress meter but not the error
  // texts, and 300 seconds bound the whole transfer. "-K -" reads configuration from standard
  // input, and --data-binary sends the file's bytes unchanged. Without --fail curl ends with 0 on
  // a 401 or 500 too, so a refusal shows only in the status that -w adds.
  const std::vector<std::string> args = {
      "-q", "-sS", "--max-time", "300", "-K", "-", "-w", "\n%{http_code}",
      common::format("{}/api/games.php?do={}", address, action), "-X", "POST", "-H", "Content-Type: application/json",
      "--data-binary", "@" + file->path()};
  // The key reaches curl only here, on its standard input, as one line of its configuration.
  Result<CurlOutcome> answer = run_curl(args, common::format("header = \"Authorization: Bearer {}\"\n", key));
  file.reset();  // the body file goes now, before the answer is read
  const CurlOutcome outcome = TRY(std::move(answer));
  if (outcome.exit_code != 0) {
    std::string said = unicode_text::trim_white_space(common::valid_utf8(outcome.err));
    if (said.empty()) said = common::format("curl ended with exit code {}", outcome.exit_code);
    return fail("the site couldn't be reached: {}", said);
  }
  return read_answer(outcome);
}

SiteReply ask_site(std::string_view action, std::string_view body) {
  // The text goes to the sink as one piece and is only borrowed, so it must live until the ask
  // returns.
  return ask_site(action, [body](const BodySink& sink) { return sink(body); });
}

void end_asks_under_way() {
  // The curl children go before the files they read from.
  end_curl_children();
  remove_body_files();
}

SiteReply check_game(const SitePack& pack) { return ask_about("check", pack); }

SiteReply send_game(const SitePack& pack) { return ask_about("send", pack); }

bool check_passed(const val::JsonValue& reply) {
  const val::JsonValue* ok = reply.as_object() != nullptr ? reply.get("ok") : nullptr;
  // Anything but an object whose "ok" is the boolean true counts as not passed.
  return ok != nullptr && ok->as_bool() == true;
}

std::vector<std::string> check_report_lines(const val::JsonValue& reply) {
  std::vector<std::string> lines;
  lines.emplace_back(check_passed(reply) ? "the site's check: ok" : "the site's check: not yet");
  // Errors are listed before warnings, and a list that is absent or not an array adds no line.
  // {"ok": false, "errors": ["no icon"]} gives "the site's check: not yet" and "  to fix: no
  // icon".
  for (const auto& [key, label] : {std::pair{"errors", "to fix"}, std::pair{"warnings", "for the reviewer"}}) {
    const val::JsonValue* list = reply.as_object() != nullptr ? reply.get(key) : nullptr;
    if (list == nullptr || list->as_array() == nullptr) continue;
    for (const val::JsonValue& element : *list->as_array()) {
      const std::string* text = element.as_string();
      // What the site wrote can't drive the terminal or the studio's text.
      const std::string said = common::terminal_text(text != nullptr ? *text : val::to_script(element));
      lines.push_back(common::format("  {}: {}", label, said));
    }
  }
  return lines;
}

std::string not_json_error(std::string_view status, std::string_view parse_error, std::string_view body) {
  return common::format("the site answered {} with what isn't JSON ({}): {}", unicode_text::trim_white_space(status),
                        parse_error, unicode_text::first_characters(body, 200));
}

}  // namespace site
