// Compiles a carried script into QuickJS-ng bytecode at build time, as js/precompiled.h reads
// it: the digest of the script's text, then the bytecode of the script under its name.
#include <qjs/quickjs.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <format>
#include <fstream>
#include <iterator>
#include <print>
#include <string>

#include "common/digest.h"
#include "js/precompiled.h"

namespace {

// Returns the exit code 1, so a caller can report and set its result in one step; wrong usage
// exits with 2.
int failed(const std::string& what) {
  std::println(stderr, "kestrune-precompile-script: {}", what);
  return 1;
}

// Takes the pending exception out of the context and owns it from then on. The text is copied
// before it is freed, and it may be null when the conversion itself fails.
std::string error_of(JSContext* ctx) {
  JSValue error = JS_GetException(ctx);
  const char* text = JS_ToCString(ctx, error);
  std::string message = text != nullptr ? text : "an error with no text";
  JS_FreeCString(ctx, text);
  JS_FreeValue(ctx, error);
  return message;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::println(stderr, "usage: kestrune-precompile-script <script> <name it runs under> <output>");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return failed(std::format("{}: cannot be read", argv[1]));
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  JSRuntime* runtime = JS_NewRuntime();
  JSContext* ctx = JS_NewContext(runtime);
  // Failures from here on set the code instead of returning, so that the context and runtime below
  // are still freed.
  int code = 0;
  // The script is compiled but not run. QuickJS needs a NUL after the last byte of the source,
  // which c_str() provides.
  JSValue function =
      JS_Eval(ctx, text.c_str(), text.size(), argv[2], JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_COMPILE_ONLY);
  if (JS_IsException(function)) {
    code = failed(std::format("{}: {}", argv[1], error_of(ctx)));
  } else {
    size_t size = 0;
    // Writing doesn't take over the function, so it is freed here whether or not bytes came back.
    uint8_t* bytes = JS_WriteObject(ctx, &size, function, JS_WRITE_OBJ_BYTECODE);
    JS_FreeValue(ctx, function);
    if (bytes == nullptr) {
      code = failed(std::format("{}: {}", argv[1], error_of(ctx)));
    } else {
      // Written beside the output and renamed, so an interrupted build leaves no half a blob.
      const std::filesystem::path output = argv[3];
      std::filesystem::path partial = output;
      partial += ".partial";
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      uint64_t digest = common::fnv1a(text);
      // The lowest byte goes first, whatever the machine's byte order: a digest of 0x0102 starts
      // with 02, 01.
      for (size_t k = 0; k < js::kDigestBytes; ++k) out.put(static_cast<char>((digest >> (8 * k)) & 0xff));
      out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
      // Closing flushes, so a full disk shows in the stream's state before the rename is tried.
      out.close();
      js_free(ctx, bytes);
      std::error_code renamed;
      if (!out) {
        // With an error code the rename reports failure instead of throwing past the cleanup.
        code = failed(std::format("{}: cannot be written", partial.string()));
      } else if (std::filesystem::rename(partial, output, renamed); renamed) {
        code = failed(std::format("{}: {}", output.string(), renamed.message()));
      }
    }
  }
  // The context must go before the runtime it lives in.
  JS_FreeContext(ctx);
  JS_FreeRuntime(runtime);
  return code;
}
