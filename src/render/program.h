// The WGSL programs carried beside this code, compiled by the GPU layer at run time.
#pragma once

#include <string_view>

#include "common/result.h"
#include "render/gpu_context.h"

namespace render {

// The shader module of the carried program `name` ("frame", "bloom", "present"), the file
// "{folder}/{name}.wgsl", labelled with its name. Fails with "the WGSL program {} isn't carried"
// or "the WGSL program {} doesn't compile: {the compiler's messages}".
Result<wgpu::ShaderModule> compile_program(const GpuContext& gpu, std::string_view name,
                                           std::string_view folder = "src/render");

}  // namespace render
