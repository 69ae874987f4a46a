// The application services on SDL.
#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "platform/app.h"

namespace wz {

// Serves screen sleep, language and link requests through SDL, except where an override or the
// record of links answers instead; the app's own language is one string shared by the whole
// process.
void App::SetScreenNeverSleeps(bool on) {
  if (on)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

std::string App::SystemLanguage() const {
  if (!systemLanguageOverride_.empty()) return systemLanguageOverride_;
  std::string code = "en";
  // The list is one SDL allocation, so the first language is copied out before the free; with no
  // list, "en" stays.
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    if (locales[0].language) code = locales[0].language;
    SDL_free(locales);
  }
  // Taking unsigned char keeps bytes above 127 from reaching tolower as negative values, which is
  // undefined.
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
  return code;
}

namespace {
std::string& AppLanguageCode() {
  static std::string code;
  return code;
}
}  // namespace

void App::SetAppLanguage(std::string code) { AppLanguageCode() = std::move(code); }

// The reference is to the shared string itself, so a later SetAppLanguage changes what its holder
// reads.
const std::string& App::AppLanguage() { return AppLanguageCode(); }

bool App::OpenURL(const std::string& url) {
  // While links are kept, nothing opens and the caller is still told it succeeded.
  if (keepURLs_) {
    openedURLs_.push_back(url);
    return true;
  }
  return SDL_OpenURL(url.c_str()) == 0;
}

}  // namespace wz
