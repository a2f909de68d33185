// Runs a script test suite inside a real page host: the page is opened through the real loader
// (KR, the host scripts, the page's own scripts), then a few native functions are added for the
// suite's runner and the suite's files are evaluated as global scripts under their own names.
//
// What the suite's runner is given (globals):
//   SAY(line)          one line of the suite's report
//   readText(path)     a file of the checkout (a path from the top, or an absolute one)
//   runScript(text)    the text run as a global script of its own; gives its value
//   SOURCE_DIR         the top of the checkout
//   std.gc()           a full collection
//   HOST               the page's native state, for stand-ins that feed and read it as the window
//                      loop does: setNow, setScreen, kept, setKept, clearPads, addPad, takeLog,
//                      takeRumble, putFile
#pragma once

#include <qjs/quickjs.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/format.h"
#include "common/result.h"
#include "js/binding.h"
#include "js/kept.h"
#include "js/page_host.h"
#include "support/files.h"
#include "val/write.h"

namespace suite_host {

namespace fs = std::filesystem;

inline fs::path source_dir() { return fs::path(KESTRUNE_SOURCE_DIR); }

// A folder of its own under the system's temporary folder, removed when dropped.
class TempFolder {
 public:
  explicit TempFolder(std::string_view name) {
    static int made = 0;
    path_ = fs::temp_directory_path() / common::format("kestrune-{}-{}-{}", name, ::getpid(), ++made);
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The lines a suite said.
struct Report {
  std::vector<std::string> lines;
  std::string text() const {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }
};

inline JSValue throw_text(JSContext* ctx, const std::string& text) {
  return JS_ThrowTypeError(ctx, "%s", text.c_str());
}

inline Result<void> add_function(JSContext* ctx, JSValueConst object, const char* name, int length, js::Native body) {
  Result<js::Value> made = js::make_native(ctx, name, length, std::move(body));
  if (!made) return std::unexpected(made.error());
  return js::set_member(ctx, object, name, std::move(*made));
}

inline std::string json_lines(const std::vector<js::ConsoleLine>& lines) {
  std::string json = "[";
  for (const js::ConsoleLine& line : lines) {
    if (json.size() > 1) json += ",";
    json += "[" + val::quote(line.kind) + "," + val::quote(line.text) + "]";
  }
  return json + "]";
}

// Adds the runner's globals to an open page. `page_folder` is where putFile writes; `report` must
// outlive the page.
inline Result<void> add_runner_globals(js::PageHost& host, Report& report, fs::path page_folder) {
  JSContext* ctx = host.context();
  std::shared_ptr<js::HostState> state = host.shared_state();
  js::Value global(ctx, JS_GetGlobalObject(ctx));
  js::Value hooks(ctx, JS_NewObject(ctx));

  auto number_at = [](js::Args& args, int i) { return args.number(i).value_or(0); };

  Result<void> done = add_function(ctx, global.get(), "SAY", 1, [&report](js::Args& args) -> JSValue {
    std::optional<std::string> line = js::plain_text(args.ctx(), args.at(0));
    report.lines.push_back(line.value_or("(a line that is not text)"));
    return JS_UNDEFINED;
  });
  if (!done) return done;
  done = add_function(ctx, global.get(), "readText", 1, [](js::Args& args) -> JSValue {
    std::optional<std::string> path = args.text(0);
    if (!path) return JS_EXCEPTION;
    fs::path file = fs::path(*path).is_absolute() ? fs::path(*path) : source_dir() / *path;
    Result<std::string> text = read_file(file);
    if (!text) return throw_text(args.ctx(), text.error());
    return js::new_text(args.ctx(), *text).release();
  });
  if (!done) return done;
  done = add_function(ctx, global.get(), "runScript", 1, [](js::Args& args) -> JSValue {
    std::optional<std::string> text = args.text(0);
    if (!text) return JS_EXCEPTION;
    return JS_Eval(args.ctx(), text->c_str(), text->size(), "script", JS_EVAL_TYPE_GLOBAL);
  });
  if (!done) return done;
  done = js::set_member(ctx, global.get(), "SOURCE_DIR", js::new_text(ctx, source_dir().string()));
  if (!done) return done;
  // std.gc(): a full collection, for suites that watch what the collector lets go.
  js::Value std_object(ctx, JS_NewObject(ctx));
  done = add_function(ctx, std_object.get(), "gc", 0, [](js::Args& args) -> JSValue {
    JS_RunGC(JS_GetRuntime(args.ctx()));
    return JS_UNDEFINED;
  });
  if (!done) return done;
  done = js::set_member(ctx, global.get(), "std", std::move(std_object));
  if (!done) return done;

  done = add_function(ctx, hooks.get(), "setNow", 1, [state, number_at](js::Args& args) -> JSValue {
    state->last_now = number_at(args, 0);
    return JS_UNDEFINED;
  });
  if (!done) return done;
  done = add_function(ctx, hooks.get(), "setScreen", 3, [state, number_at](js::Args& args) -> JSValue {
    state->screen = {number_at(args, 0), number_at(args, 1), number_at(args, 2)};
    return JS_UNDEFINED;
  });
  if (!done) return done;
  done = add_function(ctx, hooks.get(), "kept", 0, [state](js::Args& args) -> JSValue {
    std::string json = "{";
    for (const auto& [key, value] : state->kept) {
      if (json.size() > 1) json += ",";
      json += val::quote(key) + ":" + val::quote(value);
    }
    json += "}";
    return js::new_text(args.ctx(), json).release();
  });
  if (!done) return done;
  // (key, value): sets a kept value as a file read at open would; null removes it.
  done = add_function(ctx, hooks.get(), "setKept", 2, [state](js::Args& args) -> JSValue {
    std::optional<std::string> key = args.text(0);
    if (!key) return JS_EXCEPTION;
    const auto held = state->kept.find(*key);
    if (held != state->kept.end()) {
      state->kept_units -= js::kept_units(held->first) + js::kept_units(held->second);
      state->kept.erase(held);
    }
    if (JS_IsNull(args.at(1)) || JS_IsUndefined(args.at(1))) return JS_UNDEFINED;
    std::optional<std::string> value = args.text(1);
    if (!value) return JS_EXCEPTION;
    state->kept_units += js::kept_units(*key) + js::kept_units(*value);
    state->kept[*key] = *value;
    return JS_UNDEFINED;
  });
  if (!done) return done;
  done = add_function(ctx, hooks.get(), "clearPads", 0, [state](js::Args&) -> JSValue {
    state->pads.clear();
    return JS_UNDEFINED;
  });
  if (!done) return done;
  // (which, name or null, standard, shakes, triggers, values): one more place; `values` holds the
  // 17 buttons and then the 4 axes. A null name makes a free place.
  done = add_function(ctx, hooks.get(), "addPad", 6, [state, number_at](js::Args& args) -> JSValue {
    js::PadSlot place;
    place.which = static_cast<uint32_t>(number_at(args, 0));
    if (!JS_IsNull(args.at(1)) && !JS_IsUndefined(args.at(1))) {
      std::optional<std::string> name = args.text(1);
      if (!name) return JS_EXCEPTION;
      devices::PadState pad;
      pad.name = *name;
      pad.standard = JS_ToBool(args.ctx(), args.at(2)) == 1;
      pad.shakes = JS_ToBool(args.ctx(), args.at(3)) == 1;
      pad.triggers = JS_ToBool(args.ctx(), args.at(4)) == 1;
      for (uint32_t i = 0; i < 21; ++i) {
        js::Value item(args.ctx(), JS_GetPropertyUint32(args.ctx(), args.at(5), i));
        double v = 0;
        if (JS_IsNumber(item.get())) JS_ToFloat64(args.ctx(), &v, item.get());
        if (i < 17) {
          pad.buttons[i] = v;
        } else {
          pad.axes[i - 17] = v;
        }
      }
      place.pad = std::move(pad);
    }
    state->pads.push_back(std::move(place));
    return JS_UNDEFINED;
  });
  if (!done) return done;
  done = add_function(ctx, hooks.get(), "takeLog", 0, [state](js::Args& args) -> JSValue {
    std::string json = json_lines(state->log);
    state->log.clear();
    return js::new_text(args.ctx(), json).release();
  });
  if (!done) return done;
  done = add_function(ctx, hooks.get(), "takeRumble", 0, [state](js::Args& args) -> JSValue {
    std::string json = "[";
    for (const shake::RumbleRequest& r : state->rumble) {
      if (json.size() > 1) json += ",";
      json += common::format("[{},{},{},{},{},{}]", r.slot, val::number_text(r.strong), val::number_text(r.weak),
                          val::number_text(r.duration), val::number_text(r.left), val::number_text(r.right));
    }
    state->rumble.clear();
    return js::new_text(args.ctx(), json + "]").release();
  });
  if (!done) return done;
  // (name, text): a file of the page, as the game would carry it.
  done = add_function(ctx, hooks.get(), "putFile", 2, [page_folder](js::Args& args) -> JSValue {
    std::optional<std::string> name = args.text(0);
    if (!name) return JS_EXCEPTION;
    std::optional<std::string> text = args.text(1);
    if (!text) return JS_EXCEPTION;
    fs::path file = page_folder / *name;
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << *text;
    if (!out) return throw_text(args.ctx(), "cannot write " + file.string());
    return JS_UNDEFINED;
  });
  if (!done) return done;
  return js::set_member(ctx, global.get(), "HOST", std::move(hooks));
}

// Evaluates the checkout's files, in order, each as a global script under its path.
inline Result<void> load_files(js::PageHost& host, const std::vector<std::string>& files) {
  for (const std::string& path : files) {
    Result<std::string> text = read_file(source_dir() / path);
    if (!text) return std::unexpected(text.error());
    if (Result<void> ran = js::eval_named(host.context(), *text, path); !ran) return ran;
  }
  return {};
}

// Starts `finish` (an expression giving a promise of the number of failures), runs the page's
// pending jobs until it settles, and gives that number; a runner that fails gives its text.
inline Result<int> settle_failures(js::PageHost& host, std::string_view finish, Report& report) {
  std::string start = common::format(
      "globalThis.__failures = undefined; Promise.resolve({}).then((n) => (globalThis.__failures = n), "
      "(e) => {{ SAY('runner failed: ' + e + '\\n' + (e && e.stack)); globalThis.__failures = -1; }});",
      finish);
  if (Result<void> ran = js::eval_named(host.context(), start, "runner"); !ran) return std::unexpected(ran.error());
  for (int round = 0; round < 100; ++round) {
    host.run_jobs();
    Result<std::string> failures = host.ask("globalThis.__failures === undefined ? null : globalThis.__failures");
    if (!failures) return std::unexpected(failures.error());
    if (*failures != "null") {
      return std::stoi(*failures);
    }
  }
  return fail("the suite never finished:\n{}", report.text());
}

}  // namespace suite_host
