#pragma once
// An engine with a fresh data folder and no scene: enough for the storages.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/engine.h"
#include "platform/event_bus.h"
#include "platform/file_store.h"
#include "platform/log.h"
#include "support/headless_engine.h"

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override { engine = std::make_unique<test::HeadlessEngine>(); }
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
    wz::FileStore::WaitForSaves();  // on disk, for tests that change the file itself
  }
  std::unique_ptr<test::HeadlessEngine> engine;
  wz::log::Capture log;
  const std::string secret = "123456789";
};
