#pragma once
// A fresh data directory and message box per test, installed as the platform's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/platform.h"
#include "platform/services/message_box.h"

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
    std::string templ = (std::filesystem::temp_directory_path() / "tumblecrest-profile-XXXXXX");
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    files_ = std::make_unique<plat::files::Files>(dir_);
    plat::Platform p;
    p.files = files_.get();
    p.messages = &messages_;
    plat::install(p);
  }
  void TearDown() override {
    plat::install(plat::Platform{});
    files_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  plat::files::Files& files() { return *files_; }
  std::filesystem::path dir_;
  std::unique_ptr<plat::files::Files> files_;
  RecordingMessageBox messages_;
};
