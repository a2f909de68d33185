// The present: how a frame reaches the window, chosen by present_way and carried out here. A
// carried canvas goes into a window of its size by a copy, or is scaled on the processor into its
// box and copied there (scaled_canvas.cpp), instead of a pass that samples it over every pixel
// (which a software driver shades on the processor, many times the cost of the copies); the page
// overlay goes straight, or through the pictures of it kept (overlay_kept.cpp).
#include "player/presenter.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "player/labels.h"
#include "player/processor_lay.h"
#include "render/gpu_objects.h"

namespace player {
// The copy runs at the size of the source texture, with no scaling, so the target has to be at
// least as large as the frame and of a format WebGPU lets it be copied to.
void HandedFrame::copy_into(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target) const {
  // A carried canvas with a store gets its first try from copy_held; a false result falls through
  // to the copy out of the frame's own texture.
  if (carried && store != nullptr && store->copy_held(*canvas, encoder, target)) return;
  wgpu::TexelCopyTextureInfo from;
  from.texture = texture;
  wgpu::TexelCopyTextureInfo to;
  to.texture = target;
  const wgpu::Extent3D size{texture.GetWidth(), texture.GetHeight(), 1};
  encoder.CopyTextureToTexture(&from, &to, &size);
}

// Describes the pipeline of one program and hands the description to `make`, so that begin and get
// build from the same parts and differ only in how they create the pipeline. The buffer part
// points into a local here, so `make` must be done with the parts when it returns.
template <typename Make>
auto PresentPipelines::with_parts(wgpu::TextureFormat format, PresentProgram program, const Make& make) const {
  const render::VertexLayouts vertices;
  if (program != PresentProgram::over) {
    // Shown and laid share the vertex stage, a strip without a vertex buffer. They differ in the
    // fragment entry and in blending: shown replaces what the target holds, laid is blended over
    // it as premultiplied colour.
    const bool laid = program == PresentProgram::laid;
    return make({.label = laid ? "fs_laid" : "vs",
                 .module = module_,
                 .layout = shown_layout_,
                 .vertex_entry = "vs",
                 .fragment_entry = laid ? "fs_laid" : "fs",
                 .format = format,
                 .blend = laid ? &render::kPremultipliedBlend : nullptr,
                 .topology = wgpu::PrimitiveTopology::TriangleStrip});
  }
  // The overlay's quads are the one program that reads vertices from a buffer, so it has its own
  // layout.
  return make({.label = "vs_over",
               .module = module_,
               .layout = over_layout_,
               .vertex_entry = "vs_over",
               .fragment_entry = "fs_over",
               .buffer = &vertices.quad,
               .format = format,
               .blend = &render::kPremultipliedBlend});
}

// Starts four pipelines early: three for the window's format and one for the layer's. The keys
// must be those that get is asked for later, or the early start gains nothing.
void PresentPipelines::begin(wgpu::TextureFormat format) {
  const auto ahead = [&](const render::PipelineParts& parts) { return render::make_pipeline_ahead(gpu_.device, parts); };
  for (const PresentProgram program : {PresentProgram::shown, PresentProgram::over, PresentProgram::laid})
    table_.begin({format, program}, [&] { return with_parts(format, program, ahead); });
  // The overlay's layer is drawn into a texture of its own format, and a pipeline is tied to the
  // format it draws to; over_layer asks for this entry.
  table_.begin({kOverLayerFormat, PresentProgram::over},
               [&] { return with_parts(kOverLayerFormat, PresentProgram::over, ahead); });
}

wgpu::RenderPipeline PresentPipelines::get(wgpu::TextureFormat format, PresentProgram program) {
  return table_.get(gpu_, {format, program}, [&] {
    return with_parts(format, program,
                      [&](const render::PipelineParts& parts) { return render::make_pipeline(gpu_.device, parts); });
  });
}

wgpu::RenderPipeline KeptDrawing::over_layer() const { return pipelines->get(kOverLayerFormat, PresentProgram::over); }

// `first` and `end` are vertex indices, end excluded. With 12 vertices under the canvas and 30 in
// all, draw_page asks for 0 to 12 and then 12 to 30, and the second call draws 18 vertices
// starting at vertex 12. An empty range leaves the pass untouched.
void draw_overlay_quads(const wgpu::RenderPassEncoder& pass, const PresentLayout& layout, const KeptDrawing& drawing,
                        std::uint32_t first, std::uint32_t end) {
  if (first >= end) return;
  const float width = static_cast<float>(layout.width), height = static_cast<float>(layout.height);
  // Set on every call because draw_canvas, in the same pass, leaves the viewport and scissor at
  // the canvas's box.
  pass.SetViewport(0, 0, width, height, 0, 1);
  pass.SetScissorRect(0, 0, layout.width, layout.height);
  pass.SetPipeline(drawing.over());
  pass.SetBindGroup(0, drawing.sheet);
  pass.SetBindGroup(1, drawing.view);
  pass.SetVertexBuffer(0, drawing.quads);
  pass.Draw(end - first, 1, first, 0);
}

// Draws the canvas, cut to the window and, where given, to `within`. The frame is settled first
// because the draw samples its texture; layout.shown must already be bound by bind_layout.
void draw_canvas(const wgpu::RenderPassEncoder& pass, const PresentLayout& layout, const KeptDrawing& drawing,
                 const std::optional<PixelBox>& within) {
  drawing.frame->settle();
  if (!layout.canvas) return;
  const CanvasBox& box = *layout.canvas;
  auto visible = visible_part(box, static_cast<float>(layout.width), static_cast<float>(layout.height));
  if (!visible) return;
  if (within) {
    // The overlap of the two boxes: a visible part from 160 to 1120 and a `within` from 100 to 300
    // leave 160 to 300, a width of 140.
    const std::uint32_t left = std::max(visible->x, within->left), top = std::max(visible->y, within->top);
    const std::uint32_t right = std::min(visible->x + visible->width, within->right);
    const std::uint32_t bottom = std::min(visible->y + visible->height, within->bottom);
    // The edges are unsigned, so without this test boxes that don't meet would give a huge width
    // or height in the subtraction below.
    if (right <= left || bottom <= top) return;
    visible = Scissor{left, top, right - left, bottom - top};
  }
  // The viewport stays the whole box and the scissor alone is cut, so a partial draw puts the same
  // canvas pixels in the same places as a full one.
  pass.SetViewport(box.x, box.y, box.width, box.height, 0, 1);
  pass.SetScissorRect(visible->x, visible->y, visible->width, visible->height);
  pass.SetPipeline(drawing.shown());
  pass.SetBindGroup(0, layout.shown);
  pass.Draw(4, 1, 0, 0);
}

// The order of the draws is the stacking: quads before `under`, then the canvas, then the
// remaining quads.
void draw_page(const wgpu::RenderPassEncoder& pass, const PresentLayout& layout, const KeptDrawing& drawing) {
  draw_overlay_quads(pass, layout, drawing, 0, layout.under);
  draw_canvas(pass, layout, drawing, std::nullopt);
  draw_overlay_quads(pass, layout, drawing, layout.under, layout.count);
}

Presenter::Presenter(const render::GpuContext& gpu, PresentOptions options, PresentPipelines pipelines,
                     KeptOverlay kept, PresentObjects objects, wgpu::TextureFormat window)
    : gpu_(gpu), options_(options), pipelines_(std::move(pipelines)), kept_(std::move(kept)),
      objects_(std::move(objects)) {
  if (options_.copying) scaled_ = ScaledCanvas(gpu);
  if (options_.copying) host_picture_format_ = copied_format(window);
  // Sixteen bytes hold the four floats of write_view. The group made below refers to the buffer
  // and not to its contents, so it is made once and stays right as the view is rewritten.
  view_buffer_ =
      render::make_buffer(gpu.device, label::kView, 16, wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst);
  {
    wgpu::BindGroupEntry entry;
    entry.binding = 0;
    entry.buffer = view_buffer_;
    entry.size = 16;
    wgpu::BindGroupDescriptor descriptor;
    descriptor.label = label::kView;
    descriptor.layout = objects_.view_layout;
    descriptor.entryCount = 1;
    descriptor.entries = &entry;
    view_group_ = gpu.device.CreateBindGroup(&descriptor);
  }
}

void Presenter::write_view(const PresentLayout& layout) {
  // Scale, then offset, from page units with y down to clip space with y up: on a 1280 by 720 page
  // the corner 0, 0 goes to -1, 1 and the middle 640, 360 to 0, 0.
  const float view[4] = {2 / layout.page_width, -2 / layout.page_height, -1, 1};
  // A queue write takes effect before command buffers submitted after it, so draws recorded into
  // one submission see the last view written, not one each.
  gpu_.queue.WriteBuffer(view_buffer_, 0, view, sizeof view);
}

// Has to run before anything draws the canvas, as draw_canvas binds layout.shown. Without an
// overlay the view keeps its old contents, and without a canvas the group stays as it was.
void Presenter::bind_layout(PresentLayout& layout, const HandedFrame& frame, const OverlayState* overlay) {
  if (overlay) write_view(layout);
  if (layout.canvas)
    layout.shown =
        render::picture_group(gpu_.device, objects_.picture_layout, label::kShown, frame.view, objects_.nearest);
}

// Gathers what present_way decides from and changes nothing, so present and shows_as_last_present
// put the question in the same form.
PresentFacts Presenter::facts(wgpu::TextureFormat format, bool takes_copies, const HandedFrame& frame,
                              const PresentLayout& layout, const OverlayState* overlay) const {
  PresentFacts facts{.frame = {.drawn = static_cast<bool>(frame.texture),
                               .carried = frame.carried,
                               .held_bytes = frame.pixels.size(),
                               .number = frame.number},
                     .layout = layout,
                     .window = {.format = format, .takes_copies = takes_copies},
                     .overlay = overlay,
                     .changes = &kept_.changes(),
                     .options = options_};
  // Without a texture the format and size keep their defaults, and `drawn` is false.
  if (frame.texture) {
    facts.frame.format = frame.texture.GetFormat();
    facts.frame.width = frame.texture.GetWidth();
    facts.frame.height = frame.texture.GetHeight();
  }
  if (overlay != nullptr) facts.kept = kept_.facts(layout, format, *overlay);
  return facts;
}

bool Presenter::shows_as_last_present(wgpu::TextureFormat format, std::uint32_t width, std::uint32_t height,
                                      const HandedFrame& frame, const OverlayState& overlay) const {
  // This layout is never bound: the choice needs no GPU objects, so asking costs no buffer write.
  const PresentLayout layout = present_layout(&overlay, static_cast<bool>(frame.texture), width, height);
  // (the window's picture not yet acquired is taken as one that takes no copies: that changes the
  // ways of a canvas with a new picture, and of none that lays the kept picture as it is)
  return present_way(facts(format, false, frame, layout, &overlay)).way == Way::kept_as_is;
}

// The result points to the caller's frame and to this presenter's pipelines, so it must not
// outlive the present it is made for.
KeptDrawing Presenter::kept_drawing(wgpu::TextureFormat format, const HandedFrame& frame, const HandedOverlay& overlay,
                                   const wgpu::Texture& target) {
  return {.instance = gpu_.instance,
          .device = gpu_.device,
          .queue = gpu_.queue,
          .picture_layout = objects_.picture_layout,
          .nearest = objects_.nearest,
          .pipelines = &pipelines_,
          .format = format,
          .white = objects_.white,
          .sheet = overlay.sheet,
          .view = view_group_,
          .quads = overlay.quads,
          .frame = &frame,
          .target = target};
}

void Presenter::present(const wgpu::CommandEncoder& encoder, const wgpu::Texture& target,
                        wgpu::TextureFormat format, std::uint32_t width, std::uint32_t height,
                        const HandedFrame& frame, const HandedOverlay& overlay) {
  // The next carried canvas is kept in this window's byte order, to be copied into it.
  if (options_.copying) host_picture_format_ = copied_format(format);
  PresentLayout layout = present_layout(overlay.state, static_cast<bool>(frame.texture), width, height);
  bind_layout(layout, frame, overlay.state);
  // WebGPU allows a copy into a texture only if it was created with CopyDst usage, which not every
  // window's picture has.
  const bool takes_copies = static_cast<bool>(target.GetUsage() & wgpu::TextureUsage::CopyDst);
  PresentWay way = present_way(facts(format, takes_copies, frame, layout, overlay.state));
  const KeptDrawing drawing = kept_drawing(format, frame, overlay, target);
  switch (way.way) {
    case Way::pass: {
      // The pass, copy and scale ways report the frame's number to the kept overlay themselves; in
      // the last branch its own present is given the number.
      kept_.presented_straight(frame.number);
      const auto [r, g, b] = layout.clear;
      // Channels go from 0 to 255 into 0 to 1, so 51 becomes 0.2; alpha is fixed at 1, opaque.
      const wgpu::RenderPassEncoder pass =
          render::begin_pass(encoder, label::kShown,
                             {.view = target.CreateView(), .clear = wgpu::Color{r / 255.0, g / 255.0, b / 255.0, 1.0}});
      draw_page(pass, layout, drawing);
      pass.End();
      break;
    }
    // The quads under the canvas are not drawn in this way; those over it go on after the copy.
    case Way::copy:
      kept_.presented_straight(frame.number);
      frame.copy_into(encoder, target);
      draw_quads_over_canvas(encoder, layout, drawing);
      break;
    case Way::scale:
      kept_.presented_straight(frame.number);
      scale_canvas(encoder, layout, drawing);
      break;
    // The remaining ways read overlay.state, so they must be chosen only with an overlay. What the
    // kept overlay returns replaces the chosen way, and last_way then reports that.
    default:
      // (the canvas's held pixels go into its texture only where the kept drawing samples it)
      way.way = kept_.present(encoder, target.CreateView(), format, *overlay.state, layout, frame.number, way,
                              under_layer(way.way, frame, layout), drawing);
      break;
  }
  last_ = std::move(way);
}

ProcessorLay::Under Presenter::under_layer(Way way, const HandedFrame& frame, const PresentLayout& layout) {
  switch (way) {
    case Way::laid_over_held:
      // A carried canvas's pixels are read where they are, and copied into the window from its
      // upload: no copy into its texture, nor out of it and back.
      return {.pixels = frame.pixels, .carried = &frame};
    case Way::laid_over_scaled: {
      // The canvas is scaled here, before the lay. The lay accepts these bytes only if they number
      // width × height × 4, so the region's rows must be unpadded: 5120 bytes at a width of 1280.
      const render::PixelUploads::Region region = scaled_.scale(frame, layout);
      return {.pixels = {region.bytes, region.stride * layout.height}, .scaled = &scaled_};
    }
    case Way::laid_over_frame:
      // The texture itself is read back in this way, so the held pixels must be in it first.
      frame.settle();
      return {.frame = frame.texture};
    default:
      return {};
  }
}

// The pass is begun without a clear colour, so the canvas must already be in the target. With no
// quads over it no pass is begun.
void Presenter::draw_quads_over_canvas(const wgpu::CommandEncoder& encoder, const PresentLayout& layout,
                                       const KeptDrawing& drawing) {
  if (layout.count > layout.under) {
    const wgpu::RenderPassEncoder pass =
        render::begin_pass(encoder, label::kShown, {.view = drawing.target.CreateView()});
    draw_overlay_quads(pass, layout, drawing, layout.under, layout.count);
    pass.End();
  }
}

void Presenter::scale_canvas(const wgpu::CommandEncoder& encoder, const PresentLayout& layout,
                             const KeptDrawing& drawing) {
  // This fills the upload; put, further down, records the copy of it into the window.
  scaled_.scale(*drawing.frame, layout);
  // What lies outside the box (the pass's colour, the quads under the canvas) drawn first.
  if (!covers_window(*layout.canvas, layout.width, layout.height)) {
    const auto [r, g, b] = layout.clear;
    const wgpu::RenderPassEncoder pass = render::begin_pass(
        encoder, label::kShown,
        {.view = drawing.target.CreateView(), .clear = wgpu::Color{r / 255.0, g / 255.0, b / 255.0, 1.0}});
    // A canvas that covers the window would hide both the colour and these quads, so the whole
    // pass is skipped then.
    draw_overlay_quads(pass, layout, drawing, 0, layout.under);
    pass.End();
  }
  // The copy comes after the pass because the pass's clear would wipe the canvas, and because no
  // copy can be recorded while a pass is open.
  scaled_.put(encoder, drawing.target);
  draw_quads_over_canvas(encoder, layout, drawing);
}

}  // namespace player
