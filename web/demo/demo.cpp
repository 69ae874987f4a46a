// The page's stand-in payload: a small SDL program built like the game will be
// for the browser, so that the page, the local server and the browser tests
// can be exercised before the game itself runs there.
//
// It draws a 9:16 picture laid out on the 1080 x 1920 reference canvas with
// bars around it (as the game's camera does), marks where the mouse and the
// fingers land, plays a short tone after the first press, counts the visits
// in a file of the page's store (kept in the browser's IndexedDB) and tells
// the page what it saw through window.demo, which the tests read.
#include <SDL.h>
#include <SDL_ttf.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>

namespace {

constexpr float kRefW = 1080.0f;
constexpr float kRefH = 1920.0f;
constexpr const char* kVisitsFile = "/save/demo/visits.txt";

struct Picture {
  float scale = 1, x = 0, y = 0;  // reference units to output pixels
};

struct State {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  TTF_Font* font = nullptr;
  SDL_AudioDeviceID audio = 0;
  int visits = 0;
  int frames = 0;
  // Where the last press of each kind landed, in reference units.
  // (-10000 until the first press: far outside the picture.)
  float mouseX = -10000, mouseY = -10000, fingerX = -10000, fingerY = -10000;
  bool mouseDown = false, fingerDown = false;
  int presses = 0;
  std::string lastKey;
  int keyCount = 0;
  // The tone: samples left to play, and samples the device has pulled.
  int toneLeft = 0;
  int tonePos = 0;
  long long audioFrames = 0;
  int rate = 48000;
  bool toneStarted = false;
};

State g;

// Rendered texts, kept until the output changes size.
struct TextPicture {
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;
};
std::map<std::pair<std::string, int>, TextPicture> gTexts;
int gTextsFor = 0;

Picture PictureIn(int w, int h) {
  Picture p;
  p.scale = std::min(w / kRefW, h / kRefH);
  p.x = (w - kRefW * p.scale) / 2;
  p.y = (h - kRefH * p.scale) / 2;
  return p;
}

// Window coordinates (CSS pixels) to reference units, through the output's
// pixels: the same path the game's input takes.
void ToReference(float wx, float wy, float* rx, float* ry) {
  int ww, wh, ow, oh;
  SDL_GetWindowSize(g.window, &ww, &wh);
  SDL_GetRendererOutputSize(g.renderer, &ow, &oh);
  const Picture p = PictureIn(ow, oh);
  const float px = wx * ow / std::max(ww, 1);
  const float py = wy * oh / std::max(wh, 1);
  *rx = (px - p.x) / p.scale;
  *ry = (py - p.y) / p.scale;
}

void Fill(const Picture& p, float x, float y, float w, float h, Uint32 rgb) {
  SDL_SetRenderDrawColor(g.renderer, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
  SDL_FRect r{p.x + x * p.scale, p.y + y * p.scale, w * p.scale, h * p.scale};
  SDL_RenderFillRectF(g.renderer, &r);
}

void Text(const Picture& p, const std::string& s, float cx, float y, float size, Uint32 rgb) {
  if (!g.font || s.empty()) return;
  const int px = std::max(1, static_cast<int>(size * p.scale));
  if (gTextsFor != static_cast<int>(p.scale * 10000)) {
    for (auto& [key, t] : gTexts) SDL_DestroyTexture(t.texture);
    gTexts.clear();
    gTextsFor = static_cast<int>(p.scale * 10000);
  }
  TextPicture& t = gTexts[{s, px}];
  if (!t.texture) {
    TTF_SetFontSize(g.font, px);
    SDL_Color c{Uint8(rgb >> 16), Uint8((rgb >> 8) & 0xFF), Uint8(rgb & 0xFF), 255};
    SDL_Surface* surf = TTF_RenderUTF8_Blended(g.font, s.c_str(), c);
    if (!surf) return;
    t.texture = SDL_CreateTextureFromSurface(g.renderer, surf);
    t.w = surf->w;
    t.h = surf->h;
    SDL_FreeSurface(surf);
  }
  SDL_FRect r{p.x + cx * p.scale - t.w / 2.0f, p.y + y * p.scale, float(t.w), float(t.h)};
  SDL_RenderCopyF(g.renderer, t.texture, nullptr, &r);
}

void Marker(const Picture& p, float x, float y, Uint32 rgb) {
  if (x <= -10000) return;
  Fill(p, x - 40, y - 4, 80, 8, rgb);
  Fill(p, x - 4, y - 40, 8, 80, rgb);
}

void Draw() {
  int ow, oh;
  SDL_GetRendererOutputSize(g.renderer, &ow, &oh);
  const Picture p = PictureIn(ow, oh);
  SDL_SetRenderDrawColor(g.renderer, 0x2B, 0x1B, 0x10, 255);  // the bars
  SDL_RenderClear(g.renderer);
  Fill(p, 0, 0, kRefW, kRefH, 0xFFF1DC);
  Fill(p, 0, 1400, kRefW, 520, 0xFFE0B8);
  Fill(p, 0, 1650, kRefW, 270, 0xFFD39A);
  // A box with a wooden frame, as the field has.
  Fill(p, 90, 420, 900, 1300, 0x8D5B3A);
  Fill(p, 120, 440, 840, 1250, 0xFFF8EC);
  // The picture's corners, so a screenshot shows where it ends.
  Fill(p, 0, 0, 60, 60, 0xFF8A3D);
  Fill(p, kRefW - 60, kRefH - 60, 60, 60, 0x43A047);
  Text(p, "Wobble Zoo", kRefW / 2, 120, 110, 0x5D4037);
  Text(p, "visit " + std::to_string(g.visits), kRefW / 2, 270, 64, 0x8D6E63);
  Text(p, g.toneStarted ? "tone played" : "tap to hear a tone", kRefW / 2, 1000, 56, 0x8D6E63);
  if (!g.lastKey.empty()) Text(p, "key " + g.lastKey, kRefW / 2, 1100, 56, 0x8D6E63);
  Marker(p, g.mouseX, g.mouseY, 0xFF8A3D);
  Marker(p, g.fingerX, g.fingerY, 0x43A047);
  SDL_RenderPresent(g.renderer);
}

void Publish() {
  int ww, wh, ow, oh;
  SDL_GetWindowSize(g.window, &ww, &wh);
  SDL_GetRendererOutputSize(g.renderer, &ow, &oh);
  EM_ASM(
      {
        window.demo = Object.assign(window.demo || {}, {
          frames : $0, windowW : $1, windowH : $2, outputW : $3, outputH : $4,
          mouse : [ $5, $6 ], finger : [ $7, $8 ], presses : $9, visits : $10,
          audioFrames : $11, keyCount : $12, mouseDown : !!$13, fingerDown : !!$14
        });
      },
      g.frames, ww, wh, ow, oh, g.mouseX, g.mouseY, g.fingerX, g.fingerY, g.presses, g.visits,
      static_cast<double>(g.audioFrames), g.keyCount, g.mouseDown, g.fingerDown);
}

void PublishKey() {
  EM_ASM({ (window.demo = window.demo || {}).lastKey = UTF8ToString($0); }, g.lastKey.c_str());
}

void StartTone() {
  if (g.toneStarted || !g.audio) return;
  SDL_LockAudioDevice(g.audio);
  g.toneLeft = g.rate * 4 / 10;
  g.tonePos = 0;
  g.toneStarted = true;
  SDL_UnlockAudioDevice(g.audio);
}

void AudioCallback(void*, Uint8* stream, int len) {
  float* out = reinterpret_cast<float*>(stream);
  const int n = len / static_cast<int>(sizeof(float));
  for (int i = 0; i < n; ++i) {
    float v = 0;
    if (g.toneLeft > 0) {
      const float t = static_cast<float>(g.tonePos) / g.rate;
      const float envelope = std::min(1.0f, g.toneLeft / (g.rate / 20.0f)) * std::min(1.0f, g.tonePos / (g.rate / 100.0f));
      v = 0.2f * envelope * std::sin(2 * 3.14159265f * 523.25f * t);
      ++g.tonePos;
      --g.toneLeft;
    }
    out[i] = v;
  }
  g.audioFrames += n;
}

void Frame() {
  const double started = emscripten_get_now();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEMOTION:
        if (e.type == SDL_MOUSEMOTION ? e.motion.which == SDL_TOUCH_MOUSEID : e.button.which == SDL_TOUCH_MOUSEID)
          break;  // a finger: it comes as a finger too
        if (e.type == SDL_MOUSEMOTION && !g.mouseDown) break;
        ToReference(e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x,
                    e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y, &g.mouseX, &g.mouseY);
        if (e.type == SDL_MOUSEBUTTONDOWN) {
          g.mouseDown = true;
          ++g.presses;
          StartTone();
        } else if (e.type == SDL_MOUSEBUTTONUP) {
          g.mouseDown = false;
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        int ww, wh;
        SDL_GetWindowSize(g.window, &ww, &wh);
        ToReference(e.tfinger.x * ww, e.tfinger.y * wh, &g.fingerX, &g.fingerY);
        if (e.type == SDL_FINGERDOWN) {
          g.fingerDown = true;
          ++g.presses;
          StartTone();
        } else if (e.type == SDL_FINGERUP) {
          g.fingerDown = false;
        }
        break;
      }
      case SDL_KEYDOWN:
        g.lastKey = SDL_GetKeyName(e.key.keysym.sym);
        ++g.keyCount;
        PublishKey();
        break;
      default:
        break;
    }
  }
  ++g.frames;
  Draw();
  Publish();
  // The frame's own work, for the page's frame figures.
  EM_ASM({ wobble.perf.record($0); }, emscripten_get_now() - started);
}

int ReadVisits() {
  std::ifstream in(kVisitsFile);
  int n = 0;
  if (in >> n && n >= 0) return n;
  return 0;
}

void WriteVisits(int n) {
  EM_ASM({ try { FS.mkdir('/save/demo'); } catch (e) {} });
  std::ofstream out(kVisitsFile, std::ios::trunc);
  out << n << "\n";
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  g.window = SDL_CreateWindow("Wobble Zoo", 0, 0, 270, 480, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  g.renderer = g.window ? SDL_CreateRenderer(g.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
                        : nullptr;
  if (!g.renderer) {
    std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
    return 1;
  }
  if (TTF_Init() == 0) g.font = TTF_OpenFont("/data/DejaVuSans.ttf", 48);

  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = AudioCallback;
  g.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (g.audio) {
    g.rate = have.freq;
    SDL_PauseAudioDevice(g.audio, 0);
  }

  // The page mounted its store at /save and read it back before main.
  g.visits = ReadVisits() + 1;
  WriteVisits(g.visits);
  EM_ASM({
    wobble.store.flush().then(function() { (window.demo = window.demo || {}).saved = $0; });
  }, g.visits);

  emscripten_set_main_loop(Frame, 0, 1);
  return 0;
}
