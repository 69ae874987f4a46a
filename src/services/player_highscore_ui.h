#pragma once
// One row of the leaderboard window: the rank's badge (a medal for the first
// three, the plain badge with the number from the fourth on), the player's
// photo, name and score. The current player's row has a frame of its own and
// black texts without their shadow. The photo downloads 0.1 s (real time)
// after the row is given its entry; the loading ring turns until it arrives,
// and stays when the download fails.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/sprites.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/web.h"

class PlayerHighscoreUI : public wz::ComponentBase<PlayerHighscoreUI> {
 public:
  static constexpr float kWidth = 780;
  static constexpr float kHeight = 100;
  static constexpr float kBadgeY = 8;       // a medal's disc sits in the row's middle
  static constexpr float kPlainBadgeY = 6;  // so does the plain badge's, under its number

  // The entry a row shows.
  struct Data {
    std::string rank;  // a decimal integer from 1
    std::string playerName;
    std::string score;
    std::string photoUrl;  // "null": no photo
    bool inTop = false;
    bool thisPlayer = false;
    wz::SpritePtr photoSprite;
  };

  wz::Ref<wz::ImageView*> frame;
  wz::Ref<wz::Label*> rank;
  wz::Ref<wz::Label*> playerName;
  wz::Ref<wz::Label*> score;
  wz::Ref<wz::ImageView*> badge;
  std::vector<wz::SpritePtr> badges;  // 0: the plain badge; 1 to 3: the medals
  wz::SpritePtr myFrame;
  wz::Ref<wz::ImageView*> avatarImage;
  wz::Ref<wz::SceneObject*> loadAnimObj;
  Data data;
  std::string urlImage;

  // The row template, hidden, under `parent`.
  static PlayerHighscoreUI* BuildTemplate(wz::SceneObject* parent);

  void UpdateEntries();
  // Downloads the photo at `url` and shows it; "null" does nothing.
  void Load(const std::string& url);
  // A download is under way.
  bool downloading() const { return live_.downloading; }

  void OnEnable() override;

 private:
  void ShowLoading(bool on);
  void OnPhoto(const wz::web::Result& result);

  // What runs for this row alone: a copied row starts with none of it.
  struct Live {
    Live() = default;
    Live(const Live&) {}
    Live& operator=(const Live&) { return *this; }
    wz::web::Request request;
    bool downloading = false;
    wz::TweenPtr spin;
  };
  Live live_;
};
