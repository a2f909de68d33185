// The client of the maker's games site (Harrowmere): it asks the site to check a packed game or
// to take it for review. Each ask is one HTTPS POST of the pack's JSON body, made by the curl
// program; the access key is read from the key file at the moment of the ask and handed to curl
// on its standard input only. Every call blocks until the ask ends (curl is given 300 s) and
// may run on any thread: the command line's, or a site worker's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "site/body.h"
#include "site/pack.h"
#include "val/json_value.h"

namespace site {

// What one ask gives: the site's JSON answer, or one error text ready to show.
using SiteReply = Result<val::JsonValue>;

// Writes an ask's body into the sink it is given.
using BodyWriter = std::function<Result<void>(const BodySink& sink)>;

// Asks the site: `action` is "check" or "send"; the body is written into a file of its own
// (made only for this ask, readable by its owner alone, removed whatever happens). Every
// failure comes back as its text: no site, no key, the body file, curl, the site's status
// (401, 429, anything outside 200-299), an answer that isn't JSON.
SiteReply ask_site(std::string_view action, const BodyWriter& body);
SiteReply ask_site(std::string_view action, std::string_view body);

// Ends every ask under way at once: its curl is killed and its body file (a copy of the whole
// pack) removed; the ask then fails as a curl ended by a signal does. For a program that ends
// while an ask runs on a worker, which the exit alone leaves behind (curl runs on, the file
// stays in the temporary folder). Safe in a signal handler.
void end_asks_under_way();

// The pack's files up to 8,388,608 bytes in all are asked about with the action "check" /
// "send"; a larger pack starts nothing and gives "{} MB: more than goes in one ask (8 MB); …".
SiteReply check_game(const SitePack& pack);
SiteReply send_game(const SitePack& pack);

// Whether a check's answer passed: an object whose "ok" is true (the first "ok", a boolean).
bool check_passed(const val::JsonValue& reply);

// The lines a check's answer gives: "the site's check: ok" or "… not yet", then "  to fix: {}"
// for each error and "  for the reviewer: {}" for each warning, their control characters
// written out visibly (common::terminal_text).
std::vector<std::string> check_report_lines(const val::JsonValue& reply);

// "the site answered {status} with what isn't JSON ({why}): {the body's first 200 characters}".
std::string not_json_error(std::string_view status, std::string_view parse_error, std::string_view body);

}  // namespace site
