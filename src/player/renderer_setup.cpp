#include "player/labels.h"
#include "player/frame_renderer.h"
#include "render/gpu_objects.h"
#include "render/error_scope.h"
#include "render/program.h"

namespace player {
namespace {

// The frame's programs lie beside this code.
constexpr std::string_view kProgramFolder = "src/player";

// A picture of one white pixel, bound where a draw names no picture (or nothing was cast).
wgpu::BindGroup one_pixel(const wgpu::Device& device, const wgpu::Queue& queue,
                          const wgpu::BindGroupLayout& layout, const wgpu::Sampler& sampler) {
  const wgpu::Texture texture =
      render::make_texture(device, label::kOnePixel, 1, 1, wgpu::TextureFormat::RGBA8Unorm,
                           wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::CopyDst);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  render::write_pixels(queue, texture, white, 1, 1);
  return render::picture_group(device, layout, label::kOnePixel, texture.CreateView(), sampler);
}

}  // namespace

Result<FrameRenderer> FrameRenderer::create(const render::GpuContext& gpu, RendererOptions options) {
  FrameRenderer r;
  r.gpu_ = gpu;
  r.gpu_.surface = nullptr;  // the window's own; the renderer draws only with the device
  r.options_ = options;
  const wgpu::Device& device = gpu.device;
  render::ValidationScope scope(gpu);

  const std::uint32_t alignment = gpu.limits.minUniformBufferOffsetAlignment;
  const auto both = wgpu::ShaderStage::Vertex | wgpu::ShaderStage::Fragment;
  r.frame_layout_ = render::uniform_layout(device, label::kFrame, kFrameBlock, true, both);
  r.draw_groups_ = options.draw_groups == DrawGroups::always ||
                   (options.draw_groups == DrawGroups::on_a_cpu && render::on_a_cpu(gpu));
  r.draw_layout_ = render::uniform_layout(device, label::kDraw, kDrawBlock, !r.draw_groups_, both);
  r.picture_layout_ = render::picture_layout(device, label::kPicture);
  r.sun_layout_ = render::texel_layout(device, label::kSunPicture);
  r.pass_layout_ = render::uniform_layout(device, label::kPass, kPassBlock, true, wgpu::ShaderStage::Fragment);
  r.source_layout_ = render::picture_layout(device, label::kSource);
  r.view_layout_ = render::uniform_layout(device, label::kView, 16, false, wgpu::ShaderStage::Vertex);

  r.frame_pipeline_layout_ = render::pipeline_layout(
      device, label::kFrame, {r.frame_layout_, r.draw_layout_, r.picture_layout_, r.sun_layout_});
  r.frame_module_ = TRY(render::compile_program(gpu, label::kFrame, kProgramFolder));
  r.sun_pipeline_layout_ = render::pipeline_layout(device, label::kSunPicture, {r.frame_layout_, r.draw_layout_});
  r.bloom_module_ = TRY(render::compile_program(gpu, label::kBloom, kProgramFolder));
  r.bloom_pipeline_layout_ = render::pipeline_layout(device, label::kBloom, {r.pass_layout_, r.source_layout_});
  // The present program is compiled here so that a failure is an error text now, not a broken
  // pipeline at the first present; its pipelines wait for a window format.
  PresentPipelines present_pipelines(
      r.gpu_, TRY(render::compile_program(gpu, label::kPresent, kProgramFolder)),
      render::pipeline_layout(device, label::kShown, {r.picture_layout_}),
      render::pipeline_layout(device, label::kOver, {r.picture_layout_, r.view_layout_}));

  // Begun before the buffers and groups below: the GPU layer compiles them on threads of its
  // own, while the driver's first buffers, pictures and groups are made here.
  const bool cpu = render::on_a_cpu(gpu);
  const bool copying_canvas = options.canvas_copies == CanvasCopies::always ||
                              (options.canvas_copies == CanvasCopies::on_a_cpu && cpu);
  // The frame drawn in the window's format where the window is known to be blue first, so that a
  // frame the window's size goes there by a copy.
  if (copying_canvas && options.present_format == wgpu::TextureFormat::BGRA8Unorm)
    r.frame_format_ = wgpu::TextureFormat::BGRA8Unorm;
  const bool keeping_overlay = options.overlay_keeping == OverlayKeeping::always ||
                               (options.overlay_keeping == OverlayKeeping::on_a_cpu && cpu);
  if (options.pipelines_ahead) {
    // At the samples the first frame most likely has: Mur3D asks for antialiasing where the
    // adapter is a real GPU, not on a CPU one.
    const std::uint32_t likely = cpu ? 1 : 4;
    r.begin_pipelines(options.samples != 0 ? options.samples : likely);
    if (options.present_format != wgpu::TextureFormat::Undefined) present_pipelines.begin(options.present_format);
  } else {
    for (int which = 0; which < kFixedPipelines; ++which) r.fixed_pipeline(which);
  }

  r.linear_ = render::make_sampler(device, label::kLinear, wgpu::FilterMode::Linear);

  const auto vertex_usage = wgpu::BufferUsage::Vertex | wgpu::BufferUsage::CopyDst;
  const auto uniform_usage = wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst;
  r.overlay_vertices_ = {render::make_buffer(device, label::kOverlay, 65536, vertex_usage), 65536};
  KeptOverlay kept_overlay(keeping_overlay,
                           render::make_buffer(device, label::kPageColour, 6 * stream::kVertexBytes, vertex_usage));

  r.nearest_ = render::make_sampler(device, label::kNearest, wgpu::FilterMode::Nearest);
  r.frames_ = {render::make_buffer(device, label::kFrames, 16384, uniform_usage), 16384, nullptr};
  r.draws_ = {render::make_buffer(device, label::kDraws, 65536, uniform_usage), 65536, nullptr};
  r.passes_ = {render::make_buffer(device, label::kPasses, 4096, uniform_usage), 4096, nullptr};
  r.resend_ = {render::make_buffer(device, label::kResend, 1048576, vertex_usage), 1048576};
  r.ui_vertices_ = {render::make_buffer(device, label::kUi, 65536, vertex_usage), 65536};

  r.default_picture_ = one_pixel(device, gpu.queue, r.picture_layout_, r.linear_);
  r.pictures_ = PictureStore(device, gpu.queue, r.picture_layout_,
                             {.count = options.most_pictures != 0 ? options.most_pictures : kMostPictures,
                              .bytes = options.most_picture_bytes != 0 ? options.most_picture_bytes : kMostPictureBytes});
  if (copying_canvas) r.pictures_.upload_host_pictures_through(render::PixelUploads(gpu.instance, device, gpu.queue));
  r.presenter_ = Presenter(r.gpu_,
                           {.keeping = keeping_overlay,
                            .layering = options.overlay_layers,
                            .copying = copying_canvas,
                            .processor_lays = options.layers_on_processor},
                           std::move(present_pipelines), std::move(kept_overlay),
                           {.picture_layout = r.picture_layout_,
                            .view_layout = r.view_layout_,
                            .nearest = r.nearest_,
                            .white = r.default_picture_},
                           options.present_format);
  r.default_sun_ = one_pixel(device, gpu.queue, r.sun_layout_, nullptr);

  r.frame_stride_ = stride_for(kFrameBlock, alignment);
  r.draw_stride_ = stride_for(kDrawBlock, alignment);
  r.pass_stride_ = stride_for(kPassBlock, alignment);

  TRY(scope.close("the frame renderer couldn't be made"));
  return r;
}

wgpu::BindGroup FrameRenderer::source_group(const wgpu::TextureView& view, const char* label) const {
  return render::picture_group(gpu_.device, source_layout_, label, view, linear_);
}

wgpu::TextureView FrameRenderer::output_view() {
  pictures_.settle(carried_name());
  return frame_.view;
}

std::pair<std::uint32_t, std::uint32_t> FrameRenderer::glow_size() const {
  if (!glow_) return {0, 0};
  return {glow_->width, glow_->height};
}

}  // namespace player
