// Rasterises the game's SVG icon into the PNG sizes desktops look for.
//
//   wobble_iconpng ICON.svg OUTDIR SIZE...
//
// Writes OUTDIR/SIZExSIZE/apps/wobble-zoo.png for each size, the layout of
// an icon theme folder.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s ICON.svg OUTDIR SIZE...\n", argv[0]);
    return 2;
  }
  const std::string svg = argv[1];
  const std::filesystem::path out = argv[2];
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0) {
      std::fprintf(stderr, "wobble_iconpng: bad size '%s'\n", argv[i]);
      return 2;
    }
    SDL_RWops* rw = SDL_RWFromFile(svg.c_str(), "rb");
    SDL_Surface* icon = rw ? IMG_LoadSizedSVG_RW(rw, size, size) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!icon) {
      std::fprintf(stderr, "wobble_iconpng: cannot read %s: %s\n", svg.c_str(), SDL_GetError());
      return 1;
    }
    const std::string dir = std::to_string(size) + "x" + std::to_string(size);
    std::error_code ec;
    std::filesystem::create_directories(out / dir / "apps", ec);
    const std::string png = (out / dir / "apps" / "wobble-zoo.png").string();
    const bool ok = IMG_SavePNG(icon, png.c_str()) == 0;
    SDL_FreeSurface(icon);
    if (!ok) {
      std::fprintf(stderr, "wobble_iconpng: cannot write %s: %s\n", png.c_str(), IMG_GetError());
      return 1;
    }
  }
  return 0;
}
