#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/ui_internal.h"
#include "platform/ui.h"

namespace wz {

namespace {

// Splits a word into pieces that fit, between whole UTF-8 characters.
std::vector<std::string> SplitLongWord(Renderer& r, const std::string& word, int px, FontWeight w,
                                       float maxWidth) {
  std::vector<std::string> pieces;
  std::string cur;
  size_t i = 0;
  while (i < word.size()) {
    size_t len = 1;
    while (i + len < word.size() && (static_cast<unsigned char>(word[i + len]) & 0xC0) == 0x80) ++len;
    std::string next = cur + word.substr(i, len);
    if (!cur.empty() && r.MeasureText(next, px, w).x > maxWidth) {
      pieces.push_back(cur);
      cur = word.substr(i, len);
    } else {
      cur = std::move(next);
    }
    i += len;
  }
  if (!cur.empty()) pieces.push_back(cur);
  return pieces;
}

// Lines of the text: '\n' always breaks; with a finite width, words wrap.
std::vector<std::string> Lines(Renderer& r, const std::string& text, int px, FontWeight w,
                               float maxWidth) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!std::isfinite(maxWidth)) {
      out.push_back(para);
    } else {
      std::string line;
      size_t pos = 0;
      bool any = false;
      while (pos <= para.size()) {
        size_t sp = para.find(' ', pos);
        std::string word = para.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos);
        pos = sp == std::string::npos ? para.size() + 1 : sp + 1;
        if (word.empty()) continue;
        std::string candidate = line.empty() ? word : line + " " + word;
        if (line.empty() || r.MeasureText(candidate, px, w).x <= maxWidth) {
          line = std::move(candidate);
        } else {
          out.push_back(line);
          any = true;
          line = word;
        }
        if (r.MeasureText(line, px, w).x > maxWidth) {
          auto pieces = SplitLongWord(r, line, px, w, maxWidth);
          for (size_t k = 0; k + 1 < pieces.size(); ++k) out.push_back(pieces[k]);
          line = pieces.empty() ? std::string() : pieces.back();
          any = any || pieces.size() > 1;
        }
      }
      if (!line.empty() || !any) out.push_back(line);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

}  // namespace

void Label::DrawUI(Renderer& r, RectF rect, float alpha) {
  if (text.empty()) return;
  Color c = color;
  c.a *= alpha;
  if (c.a <= 0) return;
  const float cs = CanvasScale(r);
  const int px = std::max(1, int(std::lround(fontSize * cs * DrawnScale(*this, rect, cs))));
  float maxWidth = wrap ? rect.w : std::numeric_limits<float>::infinity();
  std::vector<std::string> lines = Lines(r, text, px, weight, maxWidth);

  float lineH = r.MeasureText("Ag", px, weight).y;
  if (lineH <= 0) lineH = float(px) * 1.2f;
  float top = rect.y + (rect.h - lineH * float(lines.size())) / 2;
  Color oc = outlineColor;
  oc.a *= alpha;
  const float d = std::max(1.f, float(px) / 16.f);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    TexturePtr tex = r.RenderText(lines[i], px, weight);
    if (!tex) continue;
    float w = float(tex->width()), h = float(tex->height());
    float x = rect.x;
    if (align == TextAlign::Center) x = rect.x + (rect.w - w) / 2;
    else if (align == TextAlign::Right) x = rect.x + rect.w - w;
    float y = top + lineH * float(i) + (lineH - h) / 2;
    if (outline) {
      for (int k = 0; k < 8; ++k) {
        Vec2 o = Rotate({d, 0}, 45.f * float(k));
        r.DrawTexture(*tex, {x + o.x, y + o.y, w, h}, 0, oc);
      }
    }
    r.DrawTexture(*tex, {x, y, w, h}, 0, c);
  }
}

}  // namespace wz
