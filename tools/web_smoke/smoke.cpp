// Exercises every library of the browser build once, built both for the
// desktop and for WebAssembly, so that the two outputs can be compared line
// for line (tools/web_smoke/run does).
//
//   wobble_web_smoke FONT.ttf PICTURE.svg SOUND.ogg
//
// Prints what the codecs of the file store and of the cloud copy compute
// (checked against published answers as well), a Box2D world after some
// steps, a JSON round trip, a log line, and what SDL2, SDL2_ttf, SDL2_image
// and SDL2_mixer make of a font, a picture and a sound. Exits non-zero when
// a known answer is wrong or a library fails.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <box2d/box2d.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "persistence/encryption_helper.h"
#include "platform/crypto.h"

namespace {

using wz::crypto::Bytes;

int failures = 0;

void Line(const std::string& what, const std::string& value) { std::printf("%s: %s\n", what.c_str(), value.c_str()); }

void Check(bool ok, const std::string& what) {
  if (ok) return;
  std::printf("FAIL %s\n", what.c_str());
  ++failures;
}

std::string HexOf(const Bytes& b) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t v : b) {
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

Bytes Hex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

Bytes Raw(const std::string& s) { return Bytes(s.begin(), s.end()); }

// FNV-1a over bytes: a short fingerprint of pixels and samples.
uint64_t Fingerprint(const uint8_t* data, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

std::string Num(uint64_t v) { return std::to_string(v); }

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Crypto() {
  struct Pbkdf {
    const char* password;
    const char* salt;
    int iterations;
    size_t length;
    const char* expected;
  };
  // Published PBKDF2-HMAC-SHA1 answers, and the cloud codec's own parameters
  // (1000 rounds, 48 bytes) over a test secret.
  const Pbkdf sha1[] = {
      {"password", "salt", 1, 20, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
      {"password", "salt", 4096, 20, "4b007901b765489abead49d926f721d065a429c1"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {"Kx7#pQ", "\x0f\x1e\x2d\x3c\x4b\x5a\x69\x78\x87\x96\xa5\xb4\xc3", 1000, 48, nullptr},
  };
  for (const auto& c : sha1) {
    Bytes out = wz::crypto::Pbkdf2Sha1(c.password, Raw(c.salt), c.iterations, c.length);
    Line("pbkdf2-sha1 " + std::to_string(c.iterations), HexOf(out));
    if (c.expected) Check(HexOf(out) == c.expected, "pbkdf2-sha1");
  }
  // The file store's parameters: 20000 rounds, a 32-byte key.
  const Pbkdf sha256[] = {
      {"password", "salt", 4096, 32, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
      {"4817-2093-7751", "sixteen byte slt", 20000, 32, nullptr},
  };
  for (const auto& c : sha256) {
    Bytes out = wz::crypto::Pbkdf2Sha256(c.password, Raw(c.salt), c.iterations, c.length);
    Line("pbkdf2-sha256 " + std::to_string(c.iterations), HexOf(out));
    if (c.expected) Check(HexOf(out) == c.expected, "pbkdf2-sha256");
  }

  // The published CBC-AES256 example, its PKCS#7 block after it, and back.
  const Bytes key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const Bytes iv = Hex("000102030405060708090a0b0c0d0e0f");
  const Bytes plain = Hex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  Bytes cbc = wz::crypto::AesCbcEncrypt(key, iv, plain);
  Line("aes-256-cbc", HexOf(cbc));
  Check(HexOf(Bytes(cbc.begin(), cbc.begin() + 64)) ==
            "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
            "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b",
        "aes-256-cbc");
  Check(wz::crypto::AesCbcDecrypt(key, iv, cbc) == plain, "aes-256-cbc decrypt");
  cbc.back() ^= 1;
  auto damaged = wz::crypto::AesCbcDecrypt(key, iv, cbc);
  Line("aes-256-cbc damaged padding", damaged ? "accepted" : "refused");

  // GCM: the published zero-block answer, and a sealed file body with a header.
  Bytes gcm = wz::crypto::AesGcmEncrypt(Bytes(32, 0), Bytes(12, 0), Bytes(16, 0));
  Line("aes-256-gcm zero", HexOf(gcm));
  Check(HexOf(gcm) == "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919", "aes-256-gcm");
  const Bytes aad = Raw("WZS1 header");
  Bytes sealed = wz::crypto::AesGcmEncrypt(key, Hex("cafebabefacedbaddecaf888"), Raw("{\"coins\":\"42\"}"), aad);
  Line("aes-256-gcm with header", HexOf(sealed));
  Check(wz::crypto::AesGcmDecrypt(key, Hex("cafebabefacedbaddecaf888"), sealed, aad) == Raw("{\"coins\":\"42\"}"),
        "aes-256-gcm open");
  sealed[3] ^= 0x10;
  Line("aes-256-gcm damaged", wz::crypto::AesGcmDecrypt(key, Hex("cafebabefacedbaddecaf888"), sealed, aad)
                                  ? "accepted"
                                  : "refused");

  // Base64, every length around a group of three.
  for (const char* text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    std::string b64 = wz::crypto::Base64Encode(Raw(text));
    Line("base64 \"" + std::string(text) + "\"", b64);
    Check(wz::crypto::Base64Decode(b64) == Raw(text), "base64 round trip");
  }
  Line("base64 strict", wz::crypto::Base64Decode("Zm9v=mFy") ? "accepted" : "refused");

  Bytes r1 = wz::crypto::RandomBytes(32), r2 = wz::crypto::RandomBytes(32);
  Line("random", r1.size() == 32 && r1 != r2 ? "32 bytes, differing" : "broken");

  // The cloud codec with the answers worked out apart from the game.
  const EncryptionHelper::Secret secret{
      "Kx7#pQ", {0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78, 0x87, 0x96, 0xa5, 0xb4, 0xc3}};
  struct Answer {
    const char* text;
    const char* encrypted;
  };
  const Answer answers[] = {
      {"", "cGWds609or6x74QzEtg2wQ=="},
      {R"({"highscore":120})", "7fPGlf2cTvRYTDcx8K7kHAJK6n8a7I9tZQbESHalb037GAWd6B6NTsbIgeee+n3D"},
      {"Ёжик в тумане", "oGFvgJxG5nGwf3hoKhBD2AZiEVPxXhiTI0jXKK9I3EE="},
      {"Işık ğüşçö İ", "bYBICnUkdk94h3cJ2kRTPwLocbnyjtE550c3iFpikO4="},
      {"🐘 zoo", "2Uts/uxoMWL554X8QgDQFQ=="},
  };
  for (const auto& a : answers) {
    std::string encrypted = EncryptionHelper::Encrypt(a.text, secret);
    Line("cloud codec \"" + std::string(a.text) + "\"", encrypted);
    Check(encrypted == a.encrypted, "cloud codec answer");
    Check(EncryptionHelper::Decrypt(encrypted, secret) == a.text, "cloud codec round trip");
  }
  try {
    EncryptionHelper::Decrypt("cGWds609or6x74QzEtg2wQ", secret);
    Line("cloud codec bad text", "accepted");
  } catch (const EncryptionHelper::Error& e) {
    Line("cloud codec bad text", e.what());
  }
}

// A ring of nine bones tied by springs to each other and to a centre,
// dropped into a box: the shape of one animal of the game.
void Physics() {
  b2World world(b2Vec2(0.0f, -9.81f));
  b2BodyDef groundDef;
  b2Body* ground = world.CreateBody(&groundDef);
  // Chains collide on the right of their direction: walls and floor face in.
  b2ChainShape box;
  const b2Vec2 corners[] = {{3, 10}, {3, 0}, {-3, 0}, {-3, 10}};
  box.CreateChain(corners, 4, corners[0], corners[3]);
  ground->CreateFixture(&box, 0.0f);

  std::vector<b2Body*> bones;
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.position.Set(0.3f, 5.0f);
  b2Body* centre = world.CreateBody(&def);
  b2CircleShape core;
  core.m_radius = 0.25f;
  centre->CreateFixture(&core, 1.0f);
  for (int i = 0; i < 9; ++i) {
    float a = 6.2831853f * float(i) / 9.0f;
    def.position.Set(0.3f + std::cos(a), 5.0f + std::sin(a));
    b2Body* bone = world.CreateBody(&def);
    b2CircleShape c;
    c.m_radius = 0.2f;
    b2FixtureDef fd;
    fd.shape = &c;
    fd.density = 1.0f;
    fd.friction = 0.4f;
    fd.restitution = 0.2f;
    bone->CreateFixture(&fd);
    bones.push_back(bone);
  }
  auto tie = [&](b2Body* a, b2Body* b) {
    b2DistanceJointDef jd;
    jd.Initialize(a, b, a->GetPosition(), b->GetPosition());
    b2LinearStiffness(jd.stiffness, jd.damping, 4.0f, 0.5f, a, b);
    world.CreateJoint(&jd);
  };
  for (int i = 0; i < 9; ++i) {
    tie(centre, bones[size_t(i)]);
    tie(bones[size_t(i)], bones[size_t((i + 1) % 9)]);
  }
  for (int step = 0; step < 240; ++step) world.Step(1.0f / 60.0f, 8, 3);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.4f %.4f awake=%d", centre->GetPosition().x, centre->GetPosition().y,
                centre->IsAwake() ? 1 : 0);
  Line("box2d centre after 4 s", buf);
  int contacts = 0;
  for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) contacts += c->IsTouching() ? 1 : 0;
  Line("box2d bodies, joints, touching contacts",
       std::to_string(world.GetBodyCount()) + " " + std::to_string(world.GetJointCount()) + " " +
           std::to_string(contacts));
  Check(centre->GetPosition().y > 0.0f && centre->GetPosition().y < 2.0f, "box2d: the animal rests on the floor");
}

void Json() {
  const std::string text =
      R"({"Items":[{"id":3,"x":-1.25,"y":7.5e-3,"name":"Ёж"}],"highscore":120,"flags":[true,false,null]})";
  nlohmann::json doc = nlohmann::json::parse(text);
  doc["Items"][0]["x"] = doc["Items"][0]["x"].get<double>() * 3.0;
  doc["money"] = 0.1 + 0.2;
  Line("json", doc.dump());
  Check(nlohmann::json::parse(doc.dump()) == doc, "json round trip");
  Line("json bad", nlohmann::json::accept("{\"a\":") ? "accepted" : "refused");
}

void Log() {
  std::ostringstream out;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(out);
  spdlog::logger logger("smoke", sink);
  logger.set_pattern("%l %v");
  logger.info("{} animals, {:.3f} s, {:>6}", 11, 2.0 / 3.0, "zoo");
  std::string line = out.str();
  if (!line.empty() && line.back() == '\n') line.pop_back();
  Line("spdlog", line);
}

// The level of a decoded clip, whatever the device's sample format. The
// decoders' float arithmetic may differ in the last bit between machines, so
// the clip is summed up rather than fingerprinted.
std::string Level(const Mix_Chunk* chunk, Uint16 format, int channels) {
  std::vector<double> samples;
  if (format == AUDIO_F32SYS) {
    const float* f = reinterpret_cast<const float*>(chunk->abuf);
    for (size_t i = 0; i < chunk->alen / sizeof(float); ++i) samples.push_back(f[i]);
  } else if (format == AUDIO_S16SYS) {
    const Sint16* v = reinterpret_cast<const Sint16*>(chunk->abuf);
    for (size_t i = 0; i < chunk->alen / sizeof(Sint16); ++i) samples.push_back(v[i] / 32768.0);
  } else {
    return "an unexpected sample format";
  }
  double sum = 0, peak = 0;
  for (double x : samples) {
    sum += x * x;
    peak = std::max(peak, std::abs(x));
  }
  const double rms = samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
  char buf[96];
  std::snprintf(buf, sizeof buf, "%zu frames, rms %.1f dBFS, peak %.2f", samples.size() / size_t(channels),
                20 * std::log10(std::max(rms, 1e-9)), peak);
  return buf;
}

void Media(const char* fontPath, const char* svgPath, const char* oggPath) {
  SDL_SetMainReady();
  SDL_version v;
  SDL_GetVersion(&v);
  Line("sdl", std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch));
  Check(SDL_Init(0) == 0, std::string("SDL_Init: ") + SDL_GetError());

  // Text: a font from memory, measures of the game's kinds of text, one line drawn.
  Check(TTF_Init() == 0, "TTF_Init");
  std::string font = ReadFile(fontPath);
  TTF_Font* f = TTF_OpenFontRW(SDL_RWFromConstMem(font.data(), int(font.size())), 1, 48);
  Check(f != nullptr, std::string("TTF_OpenFontRW: ") + TTF_GetError());
  if (f) {
    // As the game's renderer sets it: the desktop's SDL_ttf shapes with
    // HarfBuzz, which does not kern this font, so kerning stays off here too.
    TTF_SetFontKerning(f, 0);
    for (const char* text : {"Wobble Zoo", "AVATAR Toy", "Съешь же ещё", "Işık ğüşçö İ", "+120"}) {
      int w = 0, h = 0;
      TTF_SizeUTF8(f, text, &w, &h);
      Line(std::string("ttf size \"") + text + "\"", std::to_string(w) + "x" + std::to_string(h));
    }
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, "Wobble Zoo", SDL_Color{255, 255, 255, 255});
    Check(s != nullptr, "TTF_RenderUTF8_Blended");
    if (s) {
      SDL_LockSurface(s);
      std::vector<uint8_t> alpha;
      for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
          alpha.push_back(static_cast<const uint8_t*>(s->pixels)[y * s->pitch + x * 4 + 3]);
      SDL_UnlockSurface(s);
      Line("ttf text", std::to_string(s->w) + "x" + std::to_string(s->h) + " " +
                           Num(Fingerprint(alpha.data(), alpha.size())));
      SDL_FreeSurface(s);
    }
    TTF_CloseFont(f);
  }
  TTF_Quit();

  // Pictures: the game's SVG art from memory, then PNG and JPEG written and read back.
  const int formats = IMG_INIT_PNG | IMG_INIT_JPG;
  Check((IMG_Init(formats) & formats) == formats, std::string("IMG_Init: ") + IMG_GetError());
  std::string svg = ReadFile(svgPath);
  SDL_Surface* art = IMG_LoadSizedSVG_RW(SDL_RWFromConstMem(svg.data(), int(svg.size())), 96, 96);
  Check(art != nullptr, std::string("IMG_LoadSizedSVG_RW: ") + IMG_GetError());
  if (art) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(art, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_LockSurface(rgba);
    std::vector<uint8_t> px;
    for (int y = 0; y < rgba->h; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
      px.insert(px.end(), row, row + rgba->w * 4);
    }
    SDL_UnlockSurface(rgba);
    Line("svg", std::to_string(rgba->w) + "x" + std::to_string(rgba->h) + " " + Num(Fingerprint(px.data(), px.size())));

    for (const char* kind : {"png", "jpg"}) {
      std::vector<uint8_t> file(1 << 20);
      SDL_RWops* out = SDL_RWFromMem(file.data(), int(file.size()));
      int rc = kind[0] == 'p' ? IMG_SavePNG_RW(rgba, out, 0) : IMG_SaveJPG_RW(rgba, out, 0, 90);
      Sint64 size = SDL_RWtell(out);
      SDL_RWclose(out);
      Check(rc == 0 && size > 0, std::string("saving ") + kind + ": " + IMG_GetError());
      if (rc != 0 || size <= 0) continue;
      SDL_Surface* back = IMG_Load_RW(SDL_RWFromConstMem(file.data(), int(size)), 1);
      Check(back != nullptr, std::string("reading ") + kind + ": " + IMG_GetError());
      if (!back) continue;
      SDL_Surface* b = SDL_ConvertSurfaceFormat(back, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_LockSurface(b);
      std::vector<uint8_t> bp;
      for (int y = 0; y < b->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(b->pixels) + y * b->pitch;
        bp.insert(bp.end(), row, row + b->w * 4);
      }
      SDL_UnlockSurface(b);
      Line(kind, Num(uint64_t(size)) + " bytes " + Num(Fingerprint(file.data(), size_t(size))) + ", read back " +
                     std::to_string(b->w) + "x" + std::to_string(b->h) + " " + Num(Fingerprint(bp.data(), bp.size())));
      if (kind[0] == 'p') Check(bp == px, "png: the pixels come back as they were");
      SDL_FreeSurface(b);
      SDL_FreeSurface(back);
    }
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(art);
  }
  IMG_Quit();

  // Sound: an Ogg Vorbis clip from memory, decoded whole as the game does.
  Check((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == MIX_INIT_OGG, std::string("Mix_Init: ") + Mix_GetError());
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Check(false, std::string("Mix_OpenAudio: ") + Mix_GetError());
  } else {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    std::string ogg = ReadFile(oggPath);
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(ogg.data(), int(ogg.size())), 1);
    Check(chunk != nullptr, std::string("Mix_LoadWAV_RW: ") + Mix_GetError());
    if (chunk) {
      Line("ogg", std::to_string(freq) + " Hz, " + std::to_string(channels) + " channels, " +
                      Level(chunk, format, channels));
      Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
  }
  Mix_Quit();
  SDL_Quit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FONT.ttf PICTURE.svg SOUND.ogg\n", argv[0]);
    return 2;
  }
  Crypto();
  Physics();
  Json();
  Log();
  Media(argv[1], argv[2], argv[3]);
  std::printf("%s\n", failures == 0 ? "all checks passed" : "some checks failed");
  return failures == 0 ? 0 : 1;
}
