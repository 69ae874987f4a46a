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

  // In the strip below the field's frame, so it covers nothing in play; it
  // looks like the game's toasts, with a red mark.
  ui::NoticeStrip strip =
      ui::MakeNoticeStrip(canvas, "SavingOffPanel", {1000, 80}, palette::Warning, "!", 32);
  ui::RectOf(strip.panel)->Anchor({0.5f, 0}).Pivot({0.5f, 0}).Pos({0, 12});
  notice->group = strip.panel->AddComponent<AlphaGroup>();
  notice->group->alpha = 0;
  notice->group->blocksRaycasts = false;
  notice->label = strip.text;
  strip.panel->SetActive(false);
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
