// What the desktop's tests share: a place and size printed readably when an assertion fails,
// and the window's layout judged as a person sees it, whatever the system and the density.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/Desktop.h"

inline void PrintTo(const TRect& r, std::ostream* out) {
  *out << r.Left << ',' << r.Top << ' ' << r.Width << 'x' << r.Height;
}

// What a person sees of one control: its place in the form's client area, the room its texts
// have inside its borders and margins, and the size of each text it may show, measured in its
// own font.
struct TSeen {
  TRect place;
  int roomWidth = 0, roomHeight = 0;
  std::vector<std::pair<std::string, TRect>> texts;
};

inline bool Overlap(const TRect& a, const TRect& b) {
  return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height &&
         b.Top < a.Top + a.Height;
}

inline bool Inside(const TRect& inner, const TRect& outer, int margin) {
  return inner.Left >= outer.Left + margin && inner.Top >= outer.Top + margin &&
         inner.Left + inner.Width <= outer.Left + outer.Width - margin &&
         inner.Top + inner.Height <= outer.Top + outer.Height - margin;
}

// The checker window laid out so that a person can use it: every text shows whole in its
// control, no two controls overlap, each lies inside the bevel clear of its lines, the bevel
// inside the client area with a margin all round, and the banner ends where the buttons end.
// `seen` holds Bevel1, Image1, EditFn, EditMd5, btnOpen and btnMd5; `client` is the client
// area's size.
inline void ExpectUsableLayout(const TRect& client, const std::map<std::string, TSeen>& seen,
                               const std::string& at) {
  ASSERT_EQ(seen.size(), 6u);
  const TRect bevel = seen.at("Bevel1").place;
  EXPECT_TRUE(Inside(bevel, {0, 0, client.Width, client.Height}, 6))
      << "the bevel " << ::testing::PrintToString(bevel) << " in the client area "
      << ::testing::PrintToString(client) << " at " << at;
  for (const auto& [name, control] : seen) {
    for (const auto& [text, size] : control.texts) {
      EXPECT_LE(size.Width, control.roomWidth) << name << " shows \"" << text << "\" at " << at;
      EXPECT_LE(size.Height, control.roomHeight) << name << " shows \"" << text << "\" at " << at;
    }
    if (name == "Bevel1") continue;
    EXPECT_TRUE(Inside(control.place, bevel, 2))
        << name << " " << ::testing::PrintToString(control.place) << " in the bevel at " << at;
    for (const auto& [other, otherControl] : seen) {
      if (other != "Bevel1" && other < name) {
        EXPECT_FALSE(Overlap(control.place, otherControl.place))
            << name << " and " << other << " overlap at " << at;
      }
    }
  }
  const TRect banner = seen.at("Image1").place;
  for (const char* button : {"btnOpen", "btnMd5"}) {
    const TRect b = seen.at(button).place;
    EXPECT_NEAR(banner.Left + banner.Width, b.Left + b.Width, 1)
        << "the banner ends where " << button << " ends, at " << at;
  }
}

// The pixel size of the window's 8-point font at the densities Windows offers.
inline int FontPixelsOf8Points(int dpi) {
  const std::map<int, int> pixels = {{96, 11}, {120, 14}, {144, 17}, {192, 22}};
  return pixels.at(dpi);
}

// The texts each control may show: the window's own, a check code, and the longest messages.
inline std::map<std::string, std::vector<std::string>> TextsShown() {
  return {{"EditFn", {"请选择需要校验的文件..."}},
          {"EditMd5",
           {"校验结果", "0123456789abcdef0123456789abcdef", "打开指定文件失败! 请重新选择文件...",
            "正在计算校验码(文件较大，请耐心等待)...."}},
          {"btnOpen", {"浏览..."}},
          {"btnMd5", {"计算"}}};
}
