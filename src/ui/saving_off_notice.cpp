#include "ui/saving_off_notice.h"

#include "core/tag_manager.h"
#include "platform/engine.h"
#include "platform/tween.h"
#include "ui/design_texts.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

void SavingOffNotice::Build() {
  if (Engine::Get().canSave()) return;
  // Above every window of the game scene.
  SceneObject* canvas = ui::MakeCanvas("SavingOffCanvas", 90);
  auto* notice = canvas->AddComponent<SavingOffNotice>();

  // In the strip below the field's frame, so it covers nothing in play.
  auto* panel = ui::MakeImage(canvas, "SavingOffPanel", palette::Panel);
  panel->shadow = true;
  panel->cornerRadius = 30;
  panel->raycastTarget = false;
  ui::RectOf(panel->object())->Anchor({0.5f, 0}).Pivot({0.5f, 0}).Size({1000, 80}).Pos({0, 12});
  notice->group = panel->object()->AddComponent<AlphaGroup>();
  notice->group->alpha = 0;
  notice->group->blocksRaycasts = false;

  auto* mark = ui::MakeImage(panel->object(), "Mark", palette::Warning, ImageShape::Circle);
  mark->raycastTarget = false;
  ui::RectOf(mark->object())->Anchor({0, 0.5f}).Pivot({0, 0.5f}).Size({50, 50}).Pos({18, 0});
  ui::RectOf(ui::MakeLabel(mark->object(), "Sign", "!", 38, palette::TextLight)->object())->Stretch();

  auto* text = ui::MakeLabel(panel->object(), "Text", "", 32, palette::Text, FontWeight::Regular);
  ui::RectOf(text->object())->Anchor({0, 0}, {1, 1}).Size({-110, 0}).Pos({40, 0});
  notice->label = text;
  panel->object()->SetActive(false);
}

// Moved out of the loading scene once it is live: objects built with a scene
// are activated with it.
void SavingOffNotice::OnStart() { KeepAcrossScenes(object()); }

void SavingOffNotice::OnUpdate() {
  Scene* scene = SceneManager::ActiveScene();
  if (shown || !scene || scene->name() != TagManager::TAG_GAME_SCENE || !label || !group) return;
  shown = true;
  // The language is settled once the game scene is up.
  label->SetText(design_texts::SavingOff());
  group->object()->SetActive(true);
  // Real time, like the game's toasts: a paused game still shows it and lets it go.
  SequencePtr s = NewSequence();
  s->Append(DoAlpha(group.get(), 1, 0.3f));
  s->AppendInterval(SHOWN_SECONDS);
  s->Append(DoAlpha(group.get(), 0, FADE_SECONDS));
  s->AppendCallback([obj = Handle<SceneObject>(object())] {
    if (obj) Destroy(obj.get());
  });
  s->SetUpdate(true);
  s->SetTarget(object());
}
