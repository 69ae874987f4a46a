#pragma once
// What SDL tells of the system and does for the app outside the window:
// folders, the preferred language, the screen saver, the browser.
#include <string>

namespace wz::sdl {

// Starts SDL's video and events for a window; false (with an error line)
// when they cannot start.
bool StartVideo();
// The folder of the running program, ending in '/'; empty when unknown.
std::string BasePath();
// The per-user folder for the app's data, created by SDL; empty on failure.
std::string PrefPath(const char* organisation, const char* application);
// The first language of the user's preferred locales ("en" when unknown), as SDL gives it.
std::string PreferredLanguage();
void SetScreenSaver(bool allowed);
// False when no browser could be asked to open it.
bool OpenURL(const std::string& url);

}  // namespace wz::sdl
