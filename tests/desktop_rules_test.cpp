// The desktop framework's rules, the same on every system: the title, the full stop, the
// scaling, keeping a window on the screen, and the filter's entries.
#include <gtest/gtest.h>

#include "desktop_support.h"
#include "platform/DesktopRules.h"

namespace {

TEST(DesktopRules, TitleFromExecutable) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/kestrum", "kestrum"},
      {"/opt/KESTRUM.EXE", "Kestrum"},
      {"/a.b/Kestrum.old.bin", "Kestrum"},
      {"kEsTrUm", "kestrum"},
      {"/usr/bin/window_tests", "window_tests"},
      {"/x/.hidden", ""},
      {"C:\\Program Files\\Kestrum\\Kestrum.exe", "Kestrum"},
      {"Z:\\tmp\\KESTRUM.EXE", "Kestrum"},
      {"C:\\校验\\校验Tool.exe", "校验tool"},
  };
  for (auto [path, title] : cases) EXPECT_EQ(TitleFromExecutable(path), title) << path;
}

TEST(DesktopRules, FullStopIsAddedAfterCharactersAboveIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"Cannot open file \"/a\". Is a directory", "Cannot open file \"/a\". Is a directory."},
      {"Ends with a stop.", "Ends with a stop."},
      {"Ends with a comma,", "Ends with a comma,"},
      {"Ends with a digit 7", "Ends with a digit 7."},
      {"不能打开", "不能打开."},
      {"Ends with a slash/", "Ends with a slash/."},
      {"", ""},
  };
  for (auto [message, shown] : cases) EXPECT_EQ(WithFullStop(message), shown);
}

TEST(DesktopRules, DesignMetricsScaling) {
  const struct {
    int number, numerator, denominator, result;
  } cases[] = {{11, 96, 96, 11}, {11, 120, 96, 14}, {11, 144, 96, 17}, {11, 192, 96, 22},
               {13, 16, 13, 16}, {8, 96, 72, 11},   {-7, 3, 2, -11}};
  for (const auto& c : cases)
    EXPECT_EQ(MulDivRounded(c.number, c.numerator, c.denominator), c.result);

  EXPECT_EQ(ScaleByTextHeight({16, 19, 337, 21}, 13), (TRect{16, 19, 337, 21}));
  EXPECT_EQ(ScaleByTextHeight({16, 19, 337, 21}, 16), (TRect{20, 23, 415, 26}));
  EXPECT_EQ(ScaleByTextHeight({0, 0, 456, 135}, 26), (TRect{0, 0, 912, 270}));

  // 8 points at the densities that Windows offers.
  const std::pair<int, int> fonts[] = {{96, 11}, {120, 14}, {144, 17}, {168, 19}, {192, 22}};
  for (auto [dpi, pixels] : fonts) EXPECT_EQ(FontPixels(8, dpi), pixels) << dpi;
}

TEST(DesktopRules, PictureAtTheSmallestRenderingAtLeastAsTall) {
  const struct {
    const char* resource;
    int height;
    const char* drawn;
  } cases[] = {
      {":/kestrum/banner.bmp", 19, ":/kestrum/banner.bmp"},      // as designed
      {":/kestrum/banner.bmp", 13, ":/kestrum/banner.bmp"},      // smaller: shrunk
      {":/kestrum/banner.bmp", 20, ":/kestrum/banner_150.bmp"},  // just larger
      {":/kestrum/banner.bmp", 29, ":/kestrum/banner_150.bmp"},  // 150 % of 19, rounded
      {":/kestrum/banner.bmp", 30, ":/kestrum/banner_200.bmp"},
      {":/kestrum/banner.bmp", 38, ":/kestrum/banner_200.bmp"},
      {":/kestrum/banner.bmp", 57, ":/kestrum/banner_200.bmp"},  // past the largest
      {":/a.b/picture.png", 25, ":/a.b/picture_150.png"},        // a full stop in a folder
      {"plain", 40, "plain_200"},                                // no extension
  };
  for (const auto& c : cases) EXPECT_EQ(PictureAt(c.resource, 19, c.height), c.drawn) << c.height;
}

TEST(DesktopRules, KeepInsideMovesJustEnough) {
  const TRect screen{0, 0, 640, 400};
  const struct {
    TRect window, kept;
  } cases[] = {
      {{385, 315, 456, 135}, {184, 265, 456, 135}},  // past the right and the bottom
      {{100, 100, 456, 135}, {100, 100, 456, 135}},  // inside: left alone
      {{-20, -5, 100, 50}, {0, 0, 100, 50}},         // past the left and the top
      {{300, 10, 912, 500}, {0, 0, 912, 500}},       // larger than the screen: top left inside
      {{0, 0, 640, 400}, {0, 0, 640, 400}},          // exactly the screen
  };
  for (const auto& c : cases) EXPECT_EQ(KeepInside(c.window, screen), c.kept);
  EXPECT_EQ(KeepInside({1250, 700, 100, 100}, {640, 0, 640, 400}), (TRect{1180, 300, 100, 100}))
      << "a second monitor to the right";
}

TEST(DesktopRules, CentredWithAThirdOfTheFreeHeightAbove) {
  const struct {
    TRect frame, area, placed;
  } cases[] = {
      {{0, 0, 600, 400}, {0, 0, 1200, 1000}, {300, 200, 600, 400}},
      {{5, 7, 600, 400}, {1920, 40, 1200, 1000}, {2220, 240, 600, 400}},  // a second monitor
      {{0, 0, 1200, 1000}, {0, 0, 1200, 1000}, {0, 0, 1200, 1000}},       // as large as the area
      {{0, 0, 800, 1100}, {0, 30, 1200, 1000}, {200, 30, 800, 1100}},     // taller: its top shows
  };
  for (const auto& c : cases) EXPECT_EQ(CentredInArea(c.frame, c.area), c.placed);
}

TEST(DesktopRules, FilterEntries) {
  EXPECT_EQ(FilterEntries("所有文件|*.*|文本文件|*.text"),
            (std::vector<TFilterEntry>{{"所有文件", "*.*"}, {"文本文件", "*.text"}}));
  EXPECT_EQ(FilterEntries("Pictures|*.png;*.bmp"),
            (std::vector<TFilterEntry>{{"Pictures", "*.png;*.bmp"}}));
  EXPECT_EQ(FilterEntries("Text without patterns"), std::vector<TFilterEntry>{});
  EXPECT_EQ(FilterEntries(""), std::vector<TFilterEntry>{});
}

}  // namespace
