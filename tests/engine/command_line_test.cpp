/*
 * Feeds argument lists straight to plat::parseCommandLine and inspects the returned value, so no
 * process has to be started. Good input must give exit code 0 and filled options, while bad input
 * must give exit code 2 and a message. The table of bad input checks each message for its wording,
 * its length and its characters.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, ReadsEveryOptionWhole) {
  const auto c = plat::parseCommandLine({"--headless", "--frames", "120", "--window", "1080x1920",
                                         "--data-dir", "/tmp/x", "--seed", "-3", "--os", "ios",
                                         "--input", "in.txt", "--unthrottled", "--debug"});
  ASSERT_EQ(c.exitCode, 0) << c.message;
  EXPECT_TRUE(c.options.headless);
  EXPECT_EQ(c.options.frames, 120);
  EXPECT_EQ(c.options.windowWidth, 1080);
  EXPECT_EQ(c.options.windowHeight, 1920);
  EXPECT_EQ(c.options.dataDir, "/tmp/x");
  // A negative seed is accepted and wraps into the unsigned field: -3 becomes
  // 18446744073709551613.
  EXPECT_EQ(c.options.seed, static_cast<std::uint64_t>(-3));
  EXPECT_EQ(c.options.os, plat::device::OsType::iOS);
  EXPECT_EQ(c.options.inputFile, "in.txt");
  EXPECT_TRUE(c.options.unthrottled && c.options.debug);
  EXPECT_TRUE(plat::parseCommandLine({"--help"}).help);
  EXPECT_EQ(plat::parseCommandLine({}).exitCode, 0);
}

TEST(CommandLine, RefusesJunkWithAMessage) {
  struct Case {
    Args args;
    const char* says;
  };
  // Each row gives only a part of the expected message, so the wording around it may change. The
  // number rows cover trailing junk, a missing half, a leading blank or sign, values that are too
  // small and values with far too many digits.
  const Case cases[] = {
      {{"--window", "540x960junk"}, "--window takes WIDTHxHEIGHT"},
      {{"--window", "540x"}, "--window takes"},
      {{"--window", "x960"}, "--window takes"},
      {{"--window", " 540x960"}, "--window takes"},
      {{"--window", "+540x960"}, "--window takes"},
      {{"--window", "99x960"}, "--window takes"},
      {{"--window", "540x99999999999"}, "--window takes"},
      {{"--data-dir", ""}, "--data-dir needs a folder name"},
      {{"--frames", "-1"}, "--frames takes a positive whole number"},
      {{"--frames", "0"}, "a positive whole number"},
      {{"--frames", "12abc"}, "a positive whole number, not \"12abc\""},
      {{"--frames", "99999999999999999999999"}, "a positive whole number"},
      {{"--seed", "1.5"}, "--seed takes a whole number"},
      {{"--os", "beos"}, "--os takes windows, android or ios"},
      {{"--frames"}, "--frames needs a value"},
      {{"--screenshot", "a.png"}, "--screenshot needs --frames"},
      {{"--headless", "--input", ""}, "--input needs a file name"},
      {{"--bogus\x1b[2J"}, "unknown option \"--bogus\\x1b[2J\""},
      {{std::string(1u << 20, '-')}, "unknown option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1].substr(0, 40) : ""));
    const auto r = plat::parseCommandLine(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    // The last row passes an option of 1048576 dashes, so the message has to cut short what it
    // quotes.
    EXPECT_LT(r.message.size(), 1200u);
    // Taking each character as unsigned keeps bytes above 0x7f from comparing as negative where
    // char is signed.
    for (unsigned char ch : r.message) EXPECT_TRUE(ch >= 0x20 || ch == '\n') << r.message;
  }
}

}  // namespace
