/*
 * Builds the template of one leaderboard row and fills its clones from their `data`: the badge or
 * rank number, the name, the score and the photo. The owner sets `data` and then calls
 * UpdateEntries, which writes the texts and schedules the photo's download. Enabling a row whose
 * data already has a photo address starts the download as well. The delayed call and the download
 * both reach the row through a Handle, so one that ends after the row is gone does nothing.
 */
#include "services/player_highscore_ui.h"

#include <charconv>

#include "platform/render.h"
#include "ui/palette.h"
#include "ui/ui_factory.h"

using namespace wz;

namespace {

constexpr float kBadgeX = -PlayerHighscoreUI::kWidth / 2 + 60;
constexpr float kAvatarX = kBadgeX + 100;
constexpr float kAvatarSize = 78;

SpritePtr Art(const std::string& name, int w, int h) { return LoadSprite("ui/" + name + ".svg", w, h); }

// A rank of 1 or more, or 0 for a text that is none.
int RankOf(const std::string& text) {
  int r = 0;
  // The whole text has to be a number: "12" gives 12, while "", "12a", "-3" and a value too large
  // for an int give 0.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), r);
  return error == std::errc() && end == text.data() + text.size() && r >= 1 ? r : 0;
}

Label* RowText(SceneObject* row, const std::string& name, float fontSize, TextAlign align, float x,
               float width) {
  Label* label = ui::MakeLabel(row, name, "", fontSize, palette::TextLight);
  label->align = align;
  label->outline = true;  // the texts' shadow on the wooden rows
  label->shrinkToFit = true;
  ui::RectOf(label->object())->Size({width, 84}).Pos({x, 0});
  return label;
}

}  // namespace

PlayerHighscoreUI* PlayerHighscoreUI::BuildTemplate(SceneObject* parent) {
  ImageView* frame = ui::MakeSpriteImage(parent, "PlayerHighscoreUI", Art("leaderboard_row", 780, 100));
  frame->preserveAspect = false;
  ui::RectOf(frame->object())->Size({kWidth, kHeight});
  SceneObject* row = frame->object();
  auto* ui = row->AddComponent<PlayerHighscoreUI>();
  ui->frame = frame;
  ui->myFrame = Art("leaderboard_row_mine", 780, 100);
  // Indexed by rank: 1 to 3 are the medals, and 0 is the plain badge for the others.
  ui->badges = {Art("badge_plain", 76, 88), Art("badge_gold", 80, 95), Art("badge_silver", 80, 95),
                Art("badge_bronze", 80, 95)};

  ui->badge = ui::MakeSpriteImage(row, "Badge", ui->badges[0]);
  ui::RectOf(ui->badge->object())->Pos({kBadgeX, 0});
  ui->badge->object()->transform.localPosition = {0, kBadgeY, 0};
  ui->badge->SetNativeSize();
  ui->rank = ui::MakeLabel(row, "Rank", "", 36, palette::Text);
  ui->rank->shrinkToFit = true;
  ui::RectOf(ui->rank->object())->Size({54, 50}).Pos({kBadgeX, 0});

  // The photo sits on a picture of its own until it arrives (or when there is none).
  ImageView* placeholder = ui::MakeSpriteImage(row, "Avatar", Art("avatar_placeholder", 80, 80));
  ui::RectOf(placeholder->object())->Size({kAvatarSize, kAvatarSize}).Pos({kAvatarX, 0});
  ui->avatarImage = ui::MakeSpriteImage(placeholder->object(), "Photo", nullptr);
  ui::RectOf(ui->avatarImage->object())->Stretch();
  // Stays off until OnPhoto turns it on, so the placeholder beneath is what shows.
  ui->avatarImage->SetEnabled(false);
  ImageView* ring = ui::MakeSpriteImage(placeholder->object(), "Loading", Art("loading_ring", 64, 64));
  ui::RectOf(ring->object())->Size({54, 54});
  ui->loadAnimObj = ring->object();
  ui->loadAnimObj->SetActive(false);

  // The name runs from nameLeft to x = 140 and the score from x = 170 to scoreRight, 30 apart.
  // RowText takes a centre and a width, hence the halved sums.
  const float nameLeft = kAvatarX + kAvatarSize / 2 + 22, scoreRight = kWidth / 2 - 34;
  ui->playerName = RowText(row, "Name", 42, TextAlign::Left, (nameLeft + 140) / 2, 140 - nameLeft);
  ui->playerName->wrap = true;  // a long name takes two lines before it grows small
  ui->score = RowText(row, "Score", 46, TextAlign::Right, (scoreRight + 170) / 2, scoreRight - 170);
  // The template stays hidden; a clone is activated by its owner once its data is set.
  row->SetActive(false);
  return ui;
}

// An empty field leaves its view as it was. Rank "2" shows the silver badge without a number, "4"
// the plain badge with "4", and "abc" the plain badge with no number.
void PlayerHighscoreUI::UpdateEntries() {
  if (rank && !data.rank.empty()) {
    const int r = RankOf(data.rank);
    if (r >= 1 && r < 4 && size_t(r) < badges.size()) {
      badge->sprite = badges[size_t(r)];
      rank->SetText("");
    } else {
      // From the fourth on (and for a rank that is no number: no number shown).
      badge->sprite = badges.empty() ? nullptr : badges[0];
      rank->SetText(r >= 1 ? data.rank : "");
      // Only the height changes, to where the plain badge sits; a medal keeps the place it has
      // from the template.
      Vec3 p = badge->object()->transform.localPosition;
      badge->object()->transform.localPosition = {p.x, kPlainBadgeY, 0};
    }
    // The plain badge is 76 by 88 and the medals 80 by 95, so the size has to follow the sprite.
    badge->SetNativeSize();
  }
  if (playerName && !data.playerName.empty()) playerName->SetText(data.playerName);
  if (score && !data.score.empty()) score->SetText(data.score);
  // Nothing here turns these changes back, so the row is expected to be a fresh clone when it gets
  // its data.
  if (data.thisPlayer) {
    if (frame) frame->sprite = myFrame;
    for (Label* text : {playerName, score}) {
      if (!text) continue;
      text->color = Color{0, 0, 0, 1};
      text->outline = false;
    }
  }
  if (!data.photoUrl.empty()) {
    // The address is read when the call fires, so it is the one the row holds then.
    TweenPtr later = DelayedCall(
        0.1f,
        [h = Handle<PlayerHighscoreUI>(this)] {
          if (PlayerHighscoreUI* row = h.get()) row->Load(row->data.photoUrl);
        },
        true);
    later->SetTarget(object());
  }
}

void PlayerHighscoreUI::OnEnable() {
  if (!data.photoUrl.empty()) Load(data.photoUrl);
}

// Returns on "null" before the ring is shown; otherwise the ring would turn with no answer to stop
// it.
void PlayerHighscoreUI::Load(const std::string& url) {
  if (url == "null") return;
  ShowLoading(true);
  live_.downloading = true;
  live_.request = web::Get(url, [h = Handle<PlayerHighscoreUI>(this)](const web::Result& result) {
    if (PlayerHighscoreUI* row = h.get()) row->OnPhoto(result);
  });
}

void PlayerHighscoreUI::OnPhoto(const web::Result& result) {
  // Cleared ahead of the early returns, so it is false after a failure too.
  live_.downloading = false;
  // Nothing came, or nothing that could be taken: the ring stays.
  const bool failed = result.status == web::Result::Status::ConnectionError ||
                      result.status == web::Result::Status::DataProcessingError;
  if (failed) return;
  if (avatarImage) {
    // An error status from the server counts as finished, with no picture.
    if (result.status == web::Result::Status::Success && result.downloadComplete) {
      std::optional<Image> picture = DecodeImage(result.bytes);
      // Leaves before ShowLoading(false), so the ring goes on turning as it does after a failed
      // connection.
      if (!picture) return;  // bytes that are no picture cannot be taken either
      data.photoSprite = SpriteFromImage(std::move(*picture));
      avatarImage->sprite = data.photoSprite;
    }
    avatarImage->SetEnabled(true);
  }
  ShowLoading(false);
}

void PlayerHighscoreUI::ShowLoading(bool on) {
  if (!loadAnimObj) return;
  loadAnimObj->SetActive(on);
  // The old spin is stopped first, so a second Load doesn't leave two of them turning the same
  // ring.
  if (live_.spin) live_.spin->Kill();
  live_.spin = nullptr;
  if (!on) return;
  // Real time: the window stays open while the game's time stands still.
  live_.spin = DoLocalRotateBy(loadAnimObj, -360, 1.0f);
  // Repeats without end, one full turn a second. The linear ease keeps the speed even where one
  // turn meets the next.
  live_.spin->SetLoops(-1, LoopType::Incremental)
      .SetEase(Ease::Linear)
      .SetUpdate(true)
      .SetTarget(loadAnimObj);
}

