// A data folder that takes no files: one error at start, no save is tried,
// and the player is told once on screen.
#include "ui/saving_off_notice.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/tag_manager.h"
#include "platform/render.h"
#include "support/game_fixture.h"
#include "ui/palette.h"

using namespace wz;

namespace {

class SavingOffNoticeTest : public test::GameFixture {
 protected:
  // Red of the notice's mark in the strip below the field, in a fresh picture.
  int WarningPixelsAtTheFoot() {
    EXPECT_TRUE(engine().SaveScreenshot(shot_.path() + "/shot.png"));
    Renderer& r = *engine().renderer();
    int n = 0;
    for (int y = r.height() - 60; y < r.height(); ++y)
      for (int x = 0; x < r.width(); x += 2) {
        Color c = r.ReadPixel(x, y);
        Color w = palette::Warning;
        n += std::abs(c.r - w.r) < 0.08f && std::abs(c.g - w.g) < 0.08f && std::abs(c.b - w.b) < 0.08f;
      }
    return n;
  }
  test::TempDir shot_;
};

TEST_F(SavingOffNoticeTest, AFolderThatTakesNoFilesIsSaidOnceAndTheGamePlaysOn) {
  // A plain file where the data folder should be.
  std::filesystem::remove_all(dataDir());
  std::ofstream(dataDir()) << "not a folder";
  StartApp({.render = true});
  EXPECT_FALSE(engine().canSave());
  Advance(0.5f);
  EXPECT_GT(WarningPixelsAtTheFoot(), 30);

  for (float x : {-2.f, 0.f, 2.f, -1.f}) {
    ASSERT_TRUE(WaitUntilHolding());
    DropAt(x);
  }
  Advance(SavingOffNotice::SHOWN_SECONDS);
  EXPECT_EQ(WarningPixelsAtTheFoot(), 0) << "the notice stays for good";

  // A new game scene does not bring it back.
  SceneManager::LoadScene(TagManager::TAG_GAME_SCENE);
  Advance(1.f);
  EXPECT_EQ(WarningPixelsAtTheFoot(), 0);

  EXPECT_EQ(log_->Count("Cannot save in " + dataDir() + ": it is a file, not a folder."), 1u);
  for (const auto& line : log_->lines())
    EXPECT_NE(line.level, log::Level::Warning) << "a failed save was reported: " << line.text;
  std::ifstream in(dataDir());
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "not a folder");
}

TEST_F(SavingOffNoticeTest, AGameThatSavesShowsNoNotice) {
  StartApp({.render = true});
  EXPECT_TRUE(engine().canSave());
  Advance(0.5f);
  EXPECT_EQ(WarningPixelsAtTheFoot(), 0);
}

}  // namespace
