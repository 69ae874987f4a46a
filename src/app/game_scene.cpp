// The game scene: the framed field with its walls and the start line, the
// HUD and the merge effects, wired to the controller, and the windows, which
// build themselves.
#include "app/scenes.h"
#include "catalogue/animal_so.h"
#include "catalogue/game_content.h"
#include "collection/map_window.h"
#include "collection/new_animal_window.h"
#include "collection/select_new_animal.h"
#include "core/tag_manager.h"
#include "gameplay/add_poins_show_ui.h"
#include "gameplay/background_layer.h"
#include "gameplay/dashed_line.h"
#include "gameplay/field.h"
#include "gameplay/field_box_view.h"
#include "gameplay/game_controller.h"
#include "gameplay/game_over.h"
#include "monetisation/game_push_manager.h"
#include "monetisation/shop_window.h"
#include "monetisation/timer_before_ad.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/sprites.h"
#include "services/leaderboard_window.h"
#include "ui/button_hit_zone.h"
#include "ui/confirm_window.h"
#include "ui/palette.h"
#include "ui/parallax.h"
#include "ui/settings_window.h"
#include "ui/ui_factory.h"

using namespace wz;

namespace {

// The field in world units; the HUD panel covers the screen above y = 6.7.
constexpr float kLeft = -4.8f, kRight = 4.8f, kFloor = -8.2f, kWallTop = 6.1f;
// The held animal hangs here, 1.2 above the start line and 0.5 below the top of the drawn box.
constexpr float kSpawnY = 5.6f;
constexpr float kLineY = 4.4f;

// Sets a full row of collision pairs for each of three layers. Where two rows meet they agree:
// spawn against trigger is off in both. BuildGameScene calls this before it creates any body.
void SetUpLayers() {
  int animals = layers::Index(TagManager::LAYER_ANIMALS);
  int spawn = layers::Index(TagManager::LAYER_SPAWN);
  int uiLayer = layers::Index(TagManager::LAYER_UI);
  int trigger = layers::Index("Trigger");
  for (int l = 0; l < 16; ++l) {
    layers::SetCollision(uiLayer, l, false);
    // The held animal touches only the walls; the line's sensor sees only animals in play.
    layers::SetCollision(spawn, l, l == layers::kDefault);
    layers::SetCollision(trigger, l, l == animals);
  }
}

// Takes the centre and the full size in world units, so callers shift the centre by half the
// thickness to put a wall's inner face exactly on the field's edge.
void AddWall(SceneObject* parent, const std::string& name, Vec2 center, Vec2 size) {
  SceneObject* wall = parent->CreateChild(name);
  wall->transform.localPosition = {center.x, center.y, 0};
  wall->AddComponent<Body>()->SetType(BodyType::Static);
  auto* box = wall->AddComponent<BoxShape>();
  box->SetSize(size);
  box->SetFriction(0.5f);
}

// Hills behind the box, far and near; each layer follows the camera a little.
std::vector<BackgroundLayer*> BuildBackground() {
  // The layers are returned because BuildField still has to hand them to the box view, which
  // paints them into its backdrop.
  std::vector<BackgroundLayer*> built;
  struct Layer {
    const char* name;
    float strength;
    int order;
    BackgroundLayer::Hill hill;
  } layers[] = {{"FarHills", 0.3f, -120, {{-5.5f, -10.5f}, 7.5f, palette::BackgroundLow}},
                {"NearHills", 0.1f, -110, {{6.5f, -11.5f}, 8.5f, palette::BackgroundHill}}};
  for (const Layer& l : layers) {
    SceneObject* o = SceneObject::Create(l.name);
    auto* view = o->AddComponent<BackgroundLayer>();
    view->hills = {l.hill};
    // Both orders, -120 and -110, lie below the box view's -100, with the far hills lowest.
    view->sortingOrder = l.order;
    o->AddComponent<Parallax>()->parallaxStrength = l.strength;
    built.push_back(view);
  }
  return built;
}

// Builds the box, the start line, the guide line and the spawn point, and stores what the
// controller needs in its fields. The view, the walls and the Field component all take their edges
// from the same constants, so the drawn box and the solid one stay aligned when a constant
// changes.
SceneObject* BuildField(GameController* gc, const std::vector<BackgroundLayer*>& behind) {
  SceneObject* field = SceneObject::Create("Field");
  auto* view = field->AddComponent<FieldBoxView>();
  // The hills are part of the box's backdrop picture.
  for (BackgroundLayer* layer : behind) view->PaintBehind(layer);
  view->left = kLeft;
  view->right = kRight;
  view->bottom = kFloor;
  view->top = kWallTop;
  view->sortingOrder = -100;
  // The centre at -8.7 with a height of 1 puts the upper face at -8.2, which is kFloor. The width
  // is 9.6 + 2 = 11.6, so the floor runs under both walls and leaves no gap in the corners.
  AddWall(field, "Floor", {0, kFloor - 0.5f}, {kRight - kLeft + 2, 1});
  // The centre at x = -5.3 with a width of 1 puts the inner face at -4.8. A height of 22 around y
  // = 2 reaches from -9 to 13, below the floor's surface and far above the drawn top at 6.1, so an
  // animal thrown upwards cannot slip out over the rim.
  AddWall(field, "LeftWall", {kLeft - 0.5f, 2}, {1, 22});
  AddWall(field, "RightWall", {kRight + 0.5f, 2}, {1, 22});

  SceneObject* line = SceneObject::Create("StartLine");
  line->transform.localPosition = {0, kLineY, 0};
  // This must be the same layer name that SetUpLayers looks up; on another layer the sensor would
  // lose its rule of meeting only animals in play.
  line->SetLayer("Trigger");
  line->AddComponent<Body>()->SetType(BodyType::Static);
  auto* sensor = line->AddComponent<BoxShape>();
  sensor->SetSize({kRight - kLeft, 0.3f});
  // A sensor reports overlaps without pushing, so animals fall through the line. Its band reaches
  // from y = 4.25 to 4.55.
  sensor->SetSensor(true);
  auto* dashed = line->AddComponent<DashedLine>();
  dashed->length = kRight - kLeft;
  dashed->color = palette::Line;
  dashed->sortingOrder = 40;
  gc->dashedLine = dashed;

  SceneObject* guide = SceneObject::Create("GuideLine");
  guide->transform.localPosition = {0, kSpawnY - 0.4f, 0};
  auto* guideLine = guide->AddComponent<DashedLine>();
  guideLine->vertical = true;
  // The line starts at y = 5.2, a little below the spawn point, and 5.2 + 8.2 = 13.4 is exactly
  // the distance from there to the floor.
  guideLine->length = kSpawnY - 0.4f - kFloor;
  guideLine->thickness = 0.05f;
  guideLine->color = palette::Guide;
  guideLine->sortingOrder = -50;
  gc->dashedLineFromAnimal = guideLine;

  SceneObject* spawn = SceneObject::Create("AnimalStartPos");
  spawn->transform.localPosition = {0, kSpawnY, 0};
  // Animals of the field are looked up under this object: GameStateLines collects every Jelly
  // among its children. Animals kept elsewhere would be missing from a recorded game's checks.
  gc->animalStartPos = spawn;
  auto* box = spawn->AddComponent<Field>();
  box->left = kLeft;
  box->right = kRight;
  box->bottom = kFloor;
  box->top = kWallTop;
  gc->field = box;
  return field;
}

// The speed and size given are the upper ends of the ranges; the lower ends are 40% and 50% of
// them. The merge effect's 5 and 0.22 become speeds from 2 to 5 and sizes from 0.11 to 0.22.
SceneObject* MakeEffect(SceneObject* holder, const std::string& name, int burst, float speed,
                        float size, std::vector<Color> colors, bool stars) {
  SceneObject* fx = holder->CreateChild(name);
  auto* p = fx->AddComponent<ParticleEmitter>();
  p->settings.burst = burst;
  p->settings.speedMin = speed * 0.4f;
  p->settings.speedMax = speed;
  p->settings.sizeMin = size * 0.5f;
  p->settings.sizeMax = size;
  p->settings.colors = std::move(colors);
  p->settings.stars = stars;
  p->sortingOrder = 60;
  fx->SetActive(false);
  return fx;
}

void BuildEffects(GameController* gc, SceneObject* canvasRoot) {
  // Templates live inactive in the scene and are copied for each merge.
  SceneObject* holder = SceneObject::Create("EffectTemplates");
  gc->fxAnimalMerge = MakeEffect(holder, "FxMerge", 26, 5.f, 0.22f,
                                 {Color::Hex(0xFFFFFF), Color::Hex(0xFFE082), Color::Hex(0xFFB74D)}, false);
  gc->fxElephantMerge = MakeEffect(holder, "FxChainEnd", 90, 9.f, 0.42f,
                                   {Color::Hex(0xFFD54F), Color::Hex(0xFF8A65), Color::Hex(0x81D4FA),
                                    Color::Hex(0xCE93D8)},
                                   true);
  // MakeEffect leaves the rate at its default, so it is set here for the one effect that needs it.
  gc->fxElephantMerge->GetComponent<ParticleEmitter>()->settings.rate = 30;

  // Floating "+points" labels are placed in a full-screen container.
  SceneObject* forSpawn = ui::MakeRect(canvasRoot, "ForSpawn");
  ui::RectOf(forSpawn)->Stretch();
  gc->forSpawn = forSpawn;

  SceneObject* tmpl = ui::MakeRect(forSpawn, "PointsLabel");
  ui::RectOf(tmpl)->Size({400, 110});
  auto* points = tmpl->AddComponent<Label>();
  points->shrinkToFit = true;
  points->fontSize = 80;
  points->weight = FontWeight::Bold;
  points->color = palette::TextLight;
  points->outline = true;
  auto* coins = ui::MakeLabel(tmpl, "Coins", "", 52, palette::Coin);
  coins->outline = true;
  // The coins label is a child of the template and sits 80 below the points, so a copy of the
  // template brings both labels along.
  ui::RectOf(coins->object())->Size({400, 80}).Pos({0, -80});
  auto* show = tmpl->AddComponent<AddPoinsShowUI>();
  show->pointsLabel = points;
  show->coinsLabel = coins;
  // Only the template is switched off. Its container stays active, so labels placed there can
  // show.
  tmpl->SetActive(false);
  gc->pointsLabelTemplate = tmpl;
}

SpritePtr UiArt(const std::string& name) { return LoadSprite("ui/" + name + ".svg", 256, 256); }

// Both anchor and pivot are the bottom right corner, so a negative x moves the button left from
// the panel's edge. The HUD's four buttons step by 140, which is 124 of button and 16 of gap. The
// icon is 26 smaller than its button, leaving 98 by 98.
Button* IconButton(SceneObject* parent, const std::string& name, const std::string& icon, Vec2 pos,
                   Color color) {
  Button* b = ui::MakeButton(parent, name, "", color, {124, 124});
  ui::RectOf(b->object())->Anchor({1, 0}).Pivot({1, 0}).Pos(pos);
  auto* img = ui::MakeSpriteImage(b->object(), "Icon", UiArt(icon));
  ui::RectOf(img->object())->Stretch().Size({-26, -26});
  return b;
}

void BuildHud(GameController* gc, SceneObject* canvas) {
  // One panel across the top: the score on the left, coins and buttons on the right.
  auto* panel = ui::MakeImage(canvas, "HudPanel", palette::Panel);
  panel->shadow = true;
  panel->raycastTarget = true;  // taps on the HUD do not reach the field
  // Hung from the middle of the screen's top edge, 24 below it. The panel's width of 1032 is what
  // the positions of its children have to share.
  ui::RectOf(panel->object())->Anchor({0.5f, 1}).Pivot({0.5f, 1}).Size({1032, 260}).Pos({0, -24});
  SceneObject* p = panel->object();

  // The score's box ends before the coin counter and the change-animal
  // button, and its punch on each merge grows it only inside that box.
  auto* score = ui::MakeLabel(p, "ScoreLabel", "", 64, palette::Text);
  score->align = TextAlign::Left;
  score->keepScaleInBox = true;
  // The box spans x = 40 to 420. The change-animal button begins at 1032 - 448 - 124 = 460 and the
  // coin icon at 1032 - 420 - 38 = 574, so widening the score beyond 420 eats into a gap of 40.
  // The pivot on the left edge keeps the text's start in place while it is scaled.
  ui::RectOf(score->object())->Anchor({0, 1}).Pivot({0, 0.5f}).Size({380, 124}).Pos({40, -82});
  auto* best = ui::MakeLabel(p, "HighscoreLabel", "", 46, palette::AccentDark, FontWeight::Regular);
  best->align = TextAlign::Left;
  ui::RectOf(best->object())->Anchor({0, 1}).Pivot({0, 1}).Size({380, 70}).Pos({40, -156});
  gc->scoreLabel = score;
  gc->highscoreLabel = best;

  auto* coin = ui::MakeSpriteImage(p, "CoinIcon", UiArt("icon_coin"));
  ui::RectOf(coin->object())->Anchor({1, 1}).Pivot({0.5f, 0.5f}).Size({76, 76}).Pos({-420, -66});
  auto* money = ui::MakeLabel(p, "MoneyLabel", "", 64, palette::Text);
  money->align = TextAlign::Left;
  money->keepScaleInBox = true;
  // The label spans x = 650 to 890 and the plus button begins at 1032 - 28 - 84 = 920, so even a
  // long amount stays 30 short of the button.
  ui::RectOf(money->object())->Anchor({1, 1}).Pivot({0, 1}).Size({240, 90}).Pos({-382, -22});
  gc->moneyLabel = money;
  gc->btAddMoney = ui::MakeButton(p, "AddMoney", "", palette::Available, {84, 84});
  ui::RectOf(gc->btAddMoney->object())->Anchor({1, 1}).Pivot({1, 1}).Pos({-28, -24});
  // The plus is drawn small beside the coins; a finger gets a full-size target.
  auto* addMoneyZone = gc->btAddMoney->object()->AddComponent<ButtonHitZone>();
  addMoneyZone->width = addMoneyZone->height = 120;
  // Called by hand once both sizes are set, because width and height are plain fields and
  // assigning them triggers nothing.
  addMoneyZone->OnValidate();
  ui::RectOf(ui::MakeSpriteImage(gc->btAddMoney->object(), "Icon", UiArt("icon_plus"))->object())
      ->Stretch()
      .Size({-20, -20});

  // Buttons along the bottom right of the panel.
  gc->btSettings = IconButton(p, "Settings", "icon_settings", {-28, 24}, palette::Accent);
  gc->btLeaderboard = IconButton(p, "Leaderboard", "icon_leaderboard", {-168, 24}, palette::Accent);
  gc->btMap = IconButton(p, "Map", "icon_map", {-308, 24}, palette::Accent);
  auto* attention = ui::MakeImage(gc->btMap->object(), "MapAttention", palette::Warning, ImageShape::Circle);
  ui::RectOf(attention->object())->Anchor({1, 1}).Size({44, 44}).Pos({-6, -6});
  // The badge covers a corner of the map button; without this it would take the taps meant for the
  // button beneath.
  attention->raycastTarget = false;
  auto* mark = ui::MakeLabel(attention->object(), "Mark", "!", 36, palette::TextLight);
  ui::RectOf(mark->object())->Stretch();
  // The controller gets the circle's object, and the "!" is its child, so both show and hide
  // together.
  gc->mapAttention = attention->object();
  gc->btChangeAnimalAD = IconButton(p, "ChangeAnimal", "icon_change", {-448, 24}, palette::Available);
}

// The settings' actions that lead past the window go to the controller.
void LinkSettings(SettingsWindow& settings, GameController& controller) {
  // Builds a callback from a controller method. It keeps a Handle instead of a pointer, so a
  // button pressed after the controller is gone does nothing. The inner lambda copies the handle
  // and the method, since the callbacks outlive this function's locals.
  auto to = [c = Handle<GameController>(&controller)](void (GameController::*action)()) {
    return [c, action] {
      if (GameController* gc = c.get()) (gc->*action)();
    };
  };
  settings.onRestart = to(&GameController::ConfirmRestart);
  settings.onLeaderboards = to(&GameController::ShowLeaderboards);
  settings.onAchievements = to(&GameController::ShowAchievements);
  settings.onConfirmAuth = to(&GameController::ConfirmAuth);
}

}  // namespace

// Builds the whole scene around one controller. The controller comes before the field, the HUD,
// the effects and the windows, because each of these steps writes its objects into the
// controller's fields. The canvases are numbered 0, 10 and 50, which puts the windows above the
// HUD and the HUD above the play area.
void BuildGameScene() {
  SetUpLayers();
  Camera* cam = ui::MakeMainCamera();

  // The play area takes the pointer; everything else is drawn above it.
  SceneObject* inputCanvas = ui::MakeCanvas("FieldInput", 0);
  // The image is fully transparent: it is there to receive the pointer across the whole screen,
  // not to be seen. The controller is added to this same object.
  auto* area = ui::MakeImage(inputCanvas, "PlayArea", Color{1, 1, 1, 0}, ImageShape::Rect);
  ui::RectOf(area->object())->Stretch();
  auto* gc = area->object()->AddComponent<GameController>();
  gc->cam = cam;

  BuildField(gc, BuildBackground());
  SceneObject* hud = ui::MakeCanvas("Hud", 10);
  BuildHud(gc, hud);
  BuildEffects(gc, hud);

  // Windows draw in the order they open, the last one on top.
  SceneObject* windows = ui::MakeCanvas("Windows", 50);
  gc->blocking = ui::MakeBlocker(windows, "Blocking", Color{0, 0, 0, 0});
  GameOver* plain = GameOver::Build(windows, false);
  GameOver* congrats = GameOver::Build(windows, true);
  LeaderboardWindow* board = LeaderboardWindow::Build(windows);
  // Both game-over variants and the controller share one leaderboard window, so it has to be built
  // before these links are set.
  plain->leaderboardWindow = board;
  congrats->leaderboardWindow = board;
  gc->gameOver = plain;
  gc->gameOverCongrats = congrats;
  gc->leaderboardWindow = board;
  gc->mapWindow = MapWindow::Build(windows);
  gc->newAnimalWindow = NewAnimalWindow::Build(windows);
  gc->selectNewAnimal = SelectNewAnimal::Build(windows);
  gc->settingsWindow = SettingsWindow::Build(windows);
  // Dereferences the settings window, so it must come after the line that builds it.
  LinkSettings(*gc->settingsWindow, *gc);
  gc->confirmWindow = ConfirmWindow::Build(windows);
  gc->shopWindow = ShopWindow::Build(windows);
  gc->timerBeforeAdWindow = TimerBeforeAd::Build(windows);
  SceneObject::Create("GamePushManager")->AddComponent<GamePushManager>();
}
