/*
 * Breaks label text into lines, finds a pixel size that fits the box and draws the lines centred
 * vertically in it. DrawUI works out the size as drawn, lets FittedPixelSize shrink it if asked,
 * and breaks the text again at the final size, since widths are measured by the renderer for that
 * size. Fitting tries several sizes and measures much text, so its last result is kept in fit_ and
 * reused while its inputs stay the same.
 */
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
    // A piece takes at least one character even if that alone is too wide, so the loop moves on
    // for any width.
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
// `splitWord` tells whether a word too long for a line had to be broken.
std::vector<std::string> Lines(Renderer& r, const std::string& text, int px, FontWeight w, float maxWidth,
                               bool* splitWord = nullptr) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    // A closing newline leaves one more, empty paragraph: "a\n" gives two lines.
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
        // Runs of spaces collapse when wrapping; with an infinite width the paragraph is kept as
        // written.
        if (word.empty()) continue;
        std::string candidate = line.empty() ? word : line + " " + word;
        // The first word of a line is accepted at any width; the check below splits it if needed.
        if (line.empty() || r.MeasureText(candidate, px, w).x <= maxWidth) {
          line = std::move(candidate);
        } else {
          out.push_back(line);
          any = true;
          line = word;
        }
        if (r.MeasureText(line, px, w).x > maxWidth) {
          auto pieces = SplitLongWord(r, line, px, w, maxWidth);
          if (splitWord && pieces.size() > 1) *splitWord = true;
          // The last piece stays open, so following words can share its line.
          for (size_t k = 0; k + 1 < pieces.size(); ++k) out.push_back(pieces[k]);
          line = pieces.empty() ? std::string() : pieces.back();
          any = any || pieces.size() > 1;
        }
      }
      // A paragraph without words still yields an empty line, which keeps its height in the
      // layout.
      if (!line.empty() || !any) out.push_back(line);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

float LineHeight(Renderer& r, int px, FontWeight weight) {
  // One sample with a tall and a hanging letter gives all lines the same height, whatever they
  // contain. If nothing is measured, 20 px counts as 24.
  float h = r.MeasureText("Ag", px, weight).y;
  return h > 0 ? h : float(px) * 1.2f;
}

// The label's rectangle without the scale of its own object, around its
// pivot; along an axis scaled below 1 the scaled rectangle stays.
RectF BoxAtRest(const Label& label, RectF drawn) {
  const Vec3 s = label.transform().localScale;
  const float sx = std::abs(s.x), sy = std::abs(s.y);
  Vec2 pivot{0.5f, 0.5f};
  if (Rect* rect = FindKind<Rect, kKindRect>(*label.object())) pivot = rect->pivot;
  RectF box = drawn;
  if (sx > 1) {
    // The pivot point stays fixed while the size is divided by the scale. A box at x 100, 250
    // wide, with scale 1.25 and pivot 0.5 keeps its centre at 225 and becomes 200 wide from x 125.
    // The y axis uses 1 - pivot because the pivot counts upwards and pixels downwards.
    float at = drawn.x + pivot.x * drawn.w;
    box.w = drawn.w / sx;
    box.x = at - pivot.x * box.w;
  }
  if (sy > 1) {
    float at = drawn.y + (1 - pivot.y) * drawn.h;
    box.h = drawn.h / sy;
    box.y = at - (1 - pivot.y) * box.h;
  }
  return box;
}

}  // namespace

int Label::FittedPixelSize(Renderer& r, int px, float w, float h) {
  if ((!shrinkToFit && !keepScaleInBox) || text.empty()) return px;
  if (fit_.text == text && fit_.px == px && fit_.w == w && fit_.h == h && fit_.wrap == wrap &&
      fit_.weight == weight)
    return fit_.fitted;
  // Half a pixel of slack: measured widths are whole pixels, rectangles are not.
  auto fits = [&](int size) {
    bool split = false;
    std::vector<std::string> lines =
        Lines(r, text, size, weight, wrap ? w + 0.5f : std::numeric_limits<float>::infinity(), &split);
    // A broken word counts as not fitting, so smaller text is preferred to splitting. At the
    // smallest size the split is accepted.
    if (split || LineHeight(r, size, weight) * float(lines.size()) > h + 0.5f) return false;
    if (!wrap)
      for (const std::string& line : lines)
        if (r.MeasureText(line, size, weight).x > w + 0.5f) return false;
    return true;
  };
  // Text shrinks to a quarter at most, 40 px to 10, and that size is returned even if it still
  // does not fit.
  const int smallest = std::max(1, px / 4);
  int size = px;
  if (!fits(size)) {
    // Text grows with its size almost exactly: start from the width's share.
    float widest = 0;
    for (const std::string& line : Lines(r, text, px, weight, std::numeric_limits<float>::infinity()))
      widest = std::max(widest, r.MeasureText(line, px, weight).x);
    size = px - 1;
    // At 40 px, text 160 wide in a box of 100 starts the search at 25. From there the size falls
    // by a sixteenth at a time, at least one pixel: 48 goes to 45, 20 to 19.
    if (!wrap && widest > w && widest > 0) size = std::min(size, int(std::floor(float(px) * w / widest)));
    size = std::max(size, smallest);
    while (size > smallest && !fits(size)) size = std::max(smallest, size - std::max(1, size / 16));
  }
  fit_ = {text, px, w, h, wrap, weight, size};
  return size;
}

void Label::DrawUI(Renderer& r, RectF rect, float alpha) {
  if (text.empty()) return;
  Color c = color;
  c.a *= alpha;
  if (c.a <= 0) return;
  const float cs = CanvasScale(r);
  // Asked for as drawn (a punch grows it), fitted to the box it may use.
  int px = std::max(1, int(std::lround(fontSize * cs * DrawnScale(*this, rect, cs))));
  if (keepScaleInBox) rect = BoxAtRest(*this, rect);
  px = FittedPixelSize(r, px, rect.w, rect.h);
  const bool fitted = shrinkToFit || keepScaleInBox;
  // Uses the same half pixel as the fitting, or a line that just fitted there could wrap here.
  float maxWidth = wrap ? rect.w + (fitted ? 0.5f : 0.f) : std::numeric_limits<float>::infinity();
  std::vector<std::string> lines = Lines(r, text, px, weight, maxWidth);

  float lineH = LineHeight(r, px, weight);
  // Text taller than the box spills out equally above and below.
  float top = rect.y + (rect.h - lineH * float(lines.size())) / 2;
  Color oc = outlineColor;
  oc.a *= alpha;
  // The outline grows with the text, 3 px at size 48, and is at least one pixel.
  const float d = std::max(1.f, float(px) / 16.f);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Nothing to draw, but the index still counts, so the blank line keeps its place.
    if (lines[i].empty()) continue;
    TexturePtr tex = r.RenderText(lines[i], px, weight);
    if (!tex) continue;
    float w = float(tex->width()), h = float(tex->height());
    float x = rect.x;
    if (align == TextAlign::Center) x = rect.x + (rect.w - w) / 2;
    else if (align == TextAlign::Right) x = rect.x + rect.w - w;
    float y = top + lineH * float(i) + (lineH - h) / 2;
    if (outline) {
      // Eight copies, 45 degrees apart, go down before the face so that it lies on top of them.
      for (int k = 0; k < 8; ++k) {
        Vec2 o = Rotate({d, 0}, 45.f * float(k));
        r.DrawTexture(*tex, {x + o.x, y + o.y, w, h}, 0, oc);
      }
    }
    r.DrawTexture(*tex, {x, y, w, h}, 0, c);
  }
}

}  // namespace wz
