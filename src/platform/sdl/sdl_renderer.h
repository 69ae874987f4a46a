#pragma once
// The Renderer over SDL_Renderer: a window's renderer, or the software
// renderer drawing into an off-screen surface (headless screenshots, tests).
#include <memory>
#include <string>

#include <SDL.h>

#include "platform/render.h"

namespace wz {

// Accelerated (with vsync when asked), falling back to the software
// renderer; SDL_RENDER_DRIVER names another. The window must outlive the
// renderer. fontDir holds DejaVuSans.ttf and
// DejaVuSans-Bold.ttf. Null (and an error line) when no renderer can be made.
std::unique_ptr<Renderer> MakeWindowRenderer(SDL_Window* window, const std::string& fontDir,
                                             bool vsync = true);

// Software renderer on a width x height RGBA surface; needs no display.
std::unique_ptr<Renderer> MakeOffscreenRenderer(int width, int height, const std::string& fontDir);

}  // namespace wz
