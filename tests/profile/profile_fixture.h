/*
 * Captures message texts in memory instead of showing them, and runs each test against a platform
 * that borrows plain pointers to the fixture's own store and box from SetUp until TearDown.
 */
#pragma once
// A fresh data directory and message box per test, installed as the platform's.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/platform.h"
#include "platform/services/message_box.h"
#include "support/temp_dir.h"

class RecordingMessageBox : public plat::services::MessageBox {
 public:
  int show(const std::string& text) override {
    texts.push_back(text);
    return static_cast<int>(texts.size());
  }
  std::vector<std::string> texts;
};

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = std::make_unique<plat::files::Files>(dir_);
    plat::Platform p;
    p.files = files_.get();
    p.messages = &messages_;
    plat::install(p);
  }
  void TearDown() override {
    // Uninstalled first, so the platform never points at a freed store.
    plat::install(plat::Platform{});
    files_.reset();
  }

  plat::files::Files& files() { return *files_; }
  TempDir temp_;
  // Initialised from temp_, which must stay declared above it.
  std::filesystem::path dir_ = temp_.path;
  std::unique_ptr<plat::files::Files> files_;
  RecordingMessageBox messages_;
};
