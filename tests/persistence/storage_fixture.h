#pragma once
// An engine with a fresh data folder and no scene: enough for the storages.
#include <gtest/gtest.h>

#include <memory>

#include "platform/app.h"
#include "platform/event_bus.h"
#include "platform/file_store.h"
#include "platform/log.h"
#include "support/game_fixture.h"

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wz::EngineConfig c;
    c.headless = true;
    c.render = false;
    c.audio = false;
    c.dataDir = dir.path();
    engine = std::make_unique<wz::Engine>(c);
  }
  void TearDown() override { engine.reset(); }
  std::string Stored(const std::string& name) {
    wz::FileStore f(name);
    EXPECT_TRUE(f.Load(secret)) << name;
    return f.GetText("json");
  }
  void Store(const std::string& name, const std::string& json) {
    wz::FileStore f(name);
    f.Add("json", json);
    ASSERT_TRUE(f.Save(secret));
  }
  test::TempDir dir;
  std::unique_ptr<wz::Engine> engine;
  wz::log::Capture log;
  const std::string secret = "123456789";
};
