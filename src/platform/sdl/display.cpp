/*
 * Checks that SDL has a video driver able to show a window, returning an empty string if so and
 * otherwise a message for the user.
 */
#include "platform/display.h"

#include <SDL.h>

namespace wz {

std::string NoDisplayReason() {
  const std::string advice = "; run the game where there is a display, or use --headless";
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return std::string("no display to open the window on (") + SDL_GetError() + ")" + advice;
  const char* driver = SDL_GetCurrentVideoDriver();
  // A null driver matches on the first pass, so strcasecmp never sees it.
  for (const char* blind : {"offscreen", "dummy", "evdev"})
    if (!driver || SDL_strcasecmp(driver, blind) == 0)
      return std::string("no display to open the window on (SDL's video driver is '") +
             (driver ? driver : "none") + "')" + advice;
  return "";
}

}  // namespace wz
