/*
 * Looks up a WGSL text by its path among the embedded ones and compiles it inside a validation
 * scope, so that a bad program comes back as a failed Result.
 */
#include "render/program.h"

#include <string>

#include "common/format.h"
#include "embedded/embedded.h"
#include "render/error_scope.h"

namespace render {

Result<wgpu::ShaderModule> compile_program(const GpuContext& gpu, std::string_view name,
                                           std::string_view folder) {
  const std::string path = common::format("{}/{}.wgsl", folder, name);
  const auto text = embedded::text(path);
  if (!text) return fail("the WGSL program {} isn't carried", name);
  wgpu::ShaderSourceWGSL source;
  source.code = wgpu::StringView(*text);
  wgpu::ShaderModuleDescriptor descriptor;
  descriptor.nextInChain = &source;
  descriptor.label = wgpu::StringView(name);
  // Opened before the module is made: WebGPU reports a WGSL error to the enclosing scope and still
  // hands back a module object.
  ValidationScope scope(gpu);
  wgpu::ShaderModule module = gpu.device.CreateShaderModule(&descriptor);
  TRY(scope.close(common::format("the WGSL program {} doesn't compile", name)));
  return module;
}

}  // namespace render
