// The carried scripts' bytecode: there for every host script and engine under the name a page
// evaluates it by, refused for any other text or name, and running as the text itself does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "embedded/embedded.h"
#include "engines/engines.h"
#include "js/binding.h"
#include "js/precompiled.h"
#include "js/value.h"

namespace {

struct Script {
  std::string name;
  std::string_view text;
};

std::vector<Script> carried_scripts() {
  std::vector<Script> scripts;
  for (const embedded::Text& text : embedded::all()) {
    if (text.name.starts_with("host/") && text.name.ends_with(".js")) scripts.push_back({std::string(text.name), text.text});
  }
  for (const engines::EngineFile& engine : engines::engine_files()) {
    scripts.push_back({"../" + std::string(engine.name), engine.text});
  }
  return scripts;
}

// What a script leaves behind in a fresh context: its outcome and the global names it made.
std::string outcome_of(std::string_view text, std::string_view name) {
  js::Runtime runtime = js::Runtime::make({.stack = 0, .memory = 0}).value();
  js::Context context = js::Context::make(runtime).value();
  Result<void> ran = js::eval_named(context.get(), text, name);
  auto globals = js::eval_value(context.get(), "Object.getOwnPropertyNames(globalThis).sort().join()", "check", false);
  return (ran ? std::string("ran") : ran.error()) + "\n" +
         (globals ? js::plain_text(context.get(), globals->get()).value_or("?") : globals.error());
}

TEST(Precompiled, EveryCarriedScriptHasItsBytecodeForItsOwnTextAndNameOnly) {
  const std::vector<Script> scripts = carried_scripts();
  ASSERT_GE(scripts.size(), 10u);
  js::Runtime runtime = js::Runtime::make({.stack = 0, .memory = 0}).value();
  js::Context context = js::Context::make(runtime).value();
  for (const Script& script : scripts) {
    const auto code = js::precompiled(script.name, script.text);
    ASSERT_TRUE(code) << script.name;
    // Readable by this engine, so pages do not quietly fall back to the text.
    js::Value function(context.get(), JS_ReadObject(context.get(), code->data(), code->size(), JS_READ_OBJ_BYTECODE));
    EXPECT_FALSE(function.is_exception()) << script.name;
    const std::string changed = std::string(script.text) + " ";
    EXPECT_FALSE(js::precompiled(script.name, changed)) << script.name;
    EXPECT_FALSE(js::precompiled(script.name.substr(script.name.find('/') + 1), script.text)) << script.name;
  }
  EXPECT_FALSE(js::precompiled("../mur3d.js", "var Mur3D = {};"));
}

TEST(Precompiled, BytecodeRunsAsItsTextDoes) {
  // The same text with a newline after it runs from the text; both must end the same way, with
  // the same globals (or the same error, its place in the script included).
  for (const Script& script : carried_scripts()) {
    EXPECT_EQ(outcome_of(script.text, script.name), outcome_of(std::string(script.text) + "\n", script.name))
        << script.name;
  }
}

}  // namespace
