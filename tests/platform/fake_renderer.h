/*
 * Draw calls and texture creation append entries to one list in the order they are made, so a test
 * can check both what was drawn and when. A fake texture keeps the image path or text it came
 * from, and a later draw copies that into its entry, which ties the draw to its source. Drawing
 * entries go through Add and carry the clip in force; LoadImage and RenderText write theirs
 * directly, without one. Clear, Present and DrawLine leave no trace.
 */
#pragma once
// A renderer that records what is drawn, and a headless engine on a fresh
// data folder, for the drawing and interface tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "support/headless_engine.h"

namespace wz::testing_support {

class FakeTexture : public Texture {
 public:
  FakeTexture(int w, int h, std::string what) : w_(w), h_(h), what(std::move(what)) {}
  int width() const override { return w_; }
  int height() const override { return h_; }

 private:
  int w_, h_;

 public:
  std::string what;  // image path or text
};

class FakeRenderer : public Renderer {
 public:
  struct Call {
    std::string op;  // texture, geometry, rect, rounded, circle, image, text
    RectF rect;
    Color color;
    float angle = 0;
    float radius = 0;
    std::string what;  // texture's path or text
    std::vector<Vertex> vertices;
    int size = 0;  // text pixel size
    std::optional<RectF> clip;  // the clip rectangle in force
  };
  FakeRenderer(int w = 540, int h = 960) : w_(w), h_(h) {}
  int width() const override { return w_; }
  int height() const override { return h_; }
  void Clear(Color) override {}
  void Present() override {}
  void DrawTexture(const Texture& tex, RectF dst, float angle, Color tint) override {
    // The cast is unchecked, so the texture must be a FakeTexture, such as LoadImage and
    // RenderText hand out.
    Add({"texture", dst, tint, angle, 0, static_cast<const FakeTexture&>(tex).what, {}, 0, {}});
  }
  // size holds the index count here, and the first vertex's colour stands for the whole mesh. No
  // vertices gives a default colour, no texture an empty what.
  void DrawGeometry(const Texture* tex, const std::vector<Vertex>& v, const std::vector<int>& idx) override {
    Add({"geometry",
         {},
         v.empty() ? Color{} : v[0].color,
         0,
         0,
         tex ? static_cast<const FakeTexture*>(tex)->what : "",
         v,
         int(idx.size()),
         {}});
  }
  void FillRect(RectF r, Color c) override { Add({"rect", r, c, 0, 0, "", {}, 0, {}}); }
  void FillRoundedRect(RectF r, float radius, Color c) override {
    Add({"rounded", r, c, 0, radius, "", {}, 0, {}});
  }
  // The rect is the square around the circle: centre (10, 10) with radius 4 gives (6, 6, 8, 8).
  void FillCircle(Vec2 centre, float radius, Color c) override {
    Add({"circle",
         {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius},
         c,
         0,
         radius,
         "",
         {},
         0,
         {}});
  }
  void DrawLine(Vec2, Vec2, float, Color) override {}
  void SetClip(std::optional<RectF> c) override {
    clip = c;
    ++clipChanges;
  }
  TexturePtr LoadImage(const std::string& path, int w, int h) override {
    calls.push_back({"image", {0, 0, float(w), float(h)}, {}, 0, 0, path, {}, 0, {}});
    return std::make_shared<FakeTexture>(w, h, path);
  }
  // Every character is half the pixel size wide; lines are 1.2 sizes tall.
  TexturePtr RenderText(const std::string& text, int px, FontWeight w) override {
    Vec2 s = MeasureText(text, px, w);
    calls.push_back({"text", {0, 0, s.x, s.y}, {}, 0, 0, text, {}, px, {}});
    // Fractions are cut off: three characters at 15 px measure 22.5 wide and make a texture 22
    // wide.
    return std::make_shared<FakeTexture>(int(s.x), int(s.y), text);
  }
  Vec2 MeasureText(const std::string& text, int px, FontWeight) override {
    int chars = 0;
    // Counts UTF-8 characters, not bytes: continuation bytes have the form 10xxxxxx and are passed
    // over, so a two-byte Cyrillic letter counts once.
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    return {chars * px * 0.5f, px * 1.2f};
  }
  bool SavePng(const std::string&) override { return true; }
  Color ReadPixel(int, int) override { return {}; }

  std::vector<Call> Only(const std::string& op) const {
    std::vector<Call> out;
    for (auto& c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }
  std::vector<Call> calls;
  std::optional<RectF> clip;
  int clipChanges = 0;

 private:
  void Add(Call c) {
    c.clip = clip;
    calls.push_back(std::move(c));
  }
  int w_, h_;
};

using HeadlessEngine = test::HeadlessEngine;

}  // namespace wz::testing_support
