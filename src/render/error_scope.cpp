/*
 * Pushes a validation error scope on the GPU device at construction and pops it in close, which
 * blocks for the answer and turns a caught error into a failed Result; the destructor pops a scope
 * left open.
 */
#include "render/error_scope.h"

#include <optional>

namespace render {

ValidationScope::ValidationScope(const GpuContext& gpu) : gpu_(gpu) {
  gpu_.device.PushErrorScope(wgpu::ErrorFilter::Validation);
}

ValidationScope::~ValidationScope() {
  if (open_) (void)close("");
}

Result<void> ValidationScope::close(std::string_view what) {
  // Cleared first, so the destructor doesn't pop a second scope.
  open_ = false;
  std::optional<std::string> error;
  const wgpu::Future future = gpu_.device.PopErrorScope(
      wgpu::CallbackMode::WaitAnyOnly,
      [&](wgpu::PopErrorScopeStatus status, wgpu::ErrorType type, wgpu::StringView message) {
        if (status != wgpu::PopErrorScopeStatus::Success)
          error = "the GPU's error scope was lost";
        else if (type != wgpu::ErrorType::NoError)
          error = text_of(message);
      });
  if (!gpu_.wait(future)) return fail("{}: {}", what, "the GPU didn't answer");
  if (error) return fail("{}: {}", what, *error);
  return {};
}

}  // namespace render
