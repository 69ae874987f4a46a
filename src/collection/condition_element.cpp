/*
 * Builds and updates one line made of a square icon and a count label. The setters tolerate an
 * absent icon or label, and the colour and the text are set separately, so a caller that changes
 * the state has to set both.
 */
#include "collection/condition_element.h"

#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

ConditionElement* ConditionElement::Build(SceneObject* parent, const std::string& name, Vec2 size,
                                          SpritePtr icon) {
  SceneObject* line = ui::MakeRect(parent, name);
  ui::RectOf(line)->Size(size);
  auto* e = line->AddComponent<ConditionElement>();
  e->colorRed = palette::WarningOnDark;
  e->imageIcon = ui::MakeSpriteImage(line, "Icon", std::move(icon));
  ui::RectOf(e->imageIcon->object())->Anchor({0, 0.5f}).Pivot({0, 0.5f}).Size({size.y, size.y});
  e->labelCount = ui::MakeLabel(line, "Count", "", 48, e->colorDefault);
  e->labelCount->align = TextAlign::Left;
  e->labelCount->shrinkToFit = true;
  const float gap = 20;
  // The icon takes a square as wide as the line is high and the label gets the rest: a 472 by 64
  // line puts the text at x = 84 with a width of 388.
  ui::RectOf(e->labelCount->object())
      ->Anchor({0, 0.5f})
      .Pivot({0, 0.5f})
      .Pos({size.y + gap, 0})
      .Size({size.x - size.y - gap, size.y});
  return e;
}

void ConditionElement::SetEnough(bool enough) {
  if (labelCount) labelCount->color = enough ? colorDefault : colorRed;
}

void ConditionElement::SetText(const std::string& text) {
  if (labelCount) labelCount->SetText(text);
}

void ConditionElement::SetSprite(SpritePtr sprite) {
  if (imageIcon) imageIcon->sprite = std::move(sprite);
}

void ConditionElement::Show() { object()->SetActive(true); }

void ConditionElement::Hide() { object()->SetActive(false); }

