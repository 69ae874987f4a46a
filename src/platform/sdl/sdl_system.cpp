/*
 * Thin wrappers over SDL's system calls, each turning SDL's result into a plain bool or an owned
 * std::string so that callers have nothing to free.
 */
#include "platform/sdl/sdl_system.h"

#include <SDL.h>

#include "platform/log.h"

namespace wz::sdl {

bool StartVideo() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
  log::Error("Cannot start the video system: {}", SDL_GetError());
  return false;
}

std::string BasePath() {
  std::string path;
  // SDL allocates this string for the caller; a null result skips the assignment, because
  // std::string cannot be built from null.
  if (char* base = SDL_GetBasePath()) {
    path = base;
    SDL_free(base);
  }
  return path;
}

std::string PrefPath(const char* organisation, const char* application) {
  std::string path;
  if (char* pref = SDL_GetPrefPath(organisation, application)) {
    path = pref;
    SDL_free(pref);
  }
  return path;
}

std::string PreferredLanguage() {
  std::string code = "en";
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    if (locales[0].language) code = locales[0].language;
    // The list is one allocation, so a single free releases the language strings too, after the
    // copy.
    SDL_free(locales);
  }
  return code;
}

void SetScreenSaver(bool allowed) {
  if (allowed)
    SDL_EnableScreenSaver();
  else
    SDL_DisableScreenSaver();
}

bool OpenURL(const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; }

}  // namespace wz::sdl
