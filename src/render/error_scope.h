// Turns what the GPU layer would only report as a validation error into an error text.
#pragma once

#include <string_view>

#include "common/result.h"
#include "render/gpu_context.h"

namespace render {

// Opens a validation scope on the device; `close` says whether anything inside it failed.
class ValidationScope {
 public:
  explicit ValidationScope(const GpuContext& gpu);
  ValidationScope(const ValidationScope&) = delete;
  ValidationScope& operator=(const ValidationScope&) = delete;
  ~ValidationScope();
  // "{what}: {the layer's text}" when something failed inside the scope.
  Result<void> close(std::string_view what);

 private:
  const GpuContext& gpu_;
  bool open_ = true;
};

}  // namespace render
