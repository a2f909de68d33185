// Inside the renderer: what the kept pictures of the page overlay are drawn and laid with.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <functional>

#include "player/pixel_boxes.h"
#include "player/processor_lay.h"

namespace player {

// What one present draws and lays the kept pictures with: the renderer's objects for the window's
// format, and its drawing of the page (whole, or the canvas within a place).
struct KeptDrawing {
  wgpu::Instance instance;
  wgpu::Device device;
  wgpu::Queue queue;
  wgpu::BindGroupLayout picture_layout;
  wgpu::Sampler nearest;
  // The present program's pipelines: a picture laid, quads over, a kept layer of quads laid over.
  wgpu::RenderPipeline shown, over, laid;
  wgpu::RenderPipeline over_layer;  // quads over, into the layer over a canvas (kOverLayerFormat)
  wgpu::BindGroup white, sheet, view;  // the one white pixel, the overlay's sheet, the page's view
  wgpu::Buffer quads;                  // the overlay's vertices
  std::function<void(const wgpu::RenderPassEncoder&)> draw_page;
  std::function<void(const wgpu::RenderPassEncoder&, const PixelBox&)> draw_canvas;
  // Copies the canvas into the window, where it covers it pixel for pixel; false where it doesn't.
  std::function<bool(const wgpu::CommandEncoder&)> copy_canvas;
  // Whether the layer over the canvas is blended into the window on the processor (the GPU is
  // one, and the window's pixels are four bytes of colour).
  bool lays_on_processor = false;
  // The frame, where it covers the window pixel for pixel; none elsewhere.
  std::function<wgpu::Texture()> frame_covering;
  // The frame's pixels where the processor holds them over the whole window pixel for pixel in
  // its byte order (a carried canvas, its texture not written for the present, or one scaled to
  // the window here), with what copies them into it; no pixels elsewhere.
  std::function<ProcessorLay::Under()> frame_pixels;
  wgpu::Texture target;  // the window's picture
};

}  // namespace player
