// The systems' error texts as the messages quote them: trimmed of what ends them, in English and
// in Chinese, so that the message's own full stop is never doubled.
#include <gtest/gtest.h>

#include "platform/Desktop.h"
#include "platform/Errors.h"

namespace {

TEST(ErrorTexts, TrimmedOfTrailingBlanksLineBreaksAndFullStops) {
  const std::pair<const char*, const char*> cases[] = {
      // Windows' own texts, English and Chinese, as FormatMessage gives them.
      {"The process cannot access the file because it is being used by another process.\r\n",
       "The process cannot access the file because it is being used by another process"},
      {"另一个程序正在使用此文件，进程无法访问。\r\n", "另一个程序正在使用此文件，进程无法访问"},
      {"拒绝访问。\r\n", "拒绝访问"},
      {"共享冲突。", "共享冲突"},
      {"共享冲突．", "共享冲突"},
      {"Sharing violation.\r\n", "Sharing violation"},
      // strerror's, which end in no full stop.
      {"Resource temporarily unavailable", "Resource temporarily unavailable"},
      {"Permission denied\n", "Permission denied"},
      // Mixed and repeated ends; an ideographic space is a blank too.
      {"拒绝访问。 . \r\n", "拒绝访问"},
      {"Stop.。．\u3000", "Stop"},
      {"...", ""},
      {"", ""},
      // Only the ends: full stops inside stay, as do other characters outside ASCII.
      {"File C:\\a.b is busy。", "File C:\\a.b is busy"},
      {"文件较大，", "文件较大，"},
  };
  for (auto [system, trimmed] : cases) EXPECT_EQ(TrimmedReason(system), trimmed) << system;
}

TEST(ErrorTexts, TheMessageEndsInOneFullStop) {
  for (const char* system :
       {"另一个程序正在使用此文件，进程无法访问。\r\n", "共享冲突。", "Sharing violation.\r\n"}) {
    const std::string shown = WithFullStop("Cannot open file \"C:\\a\". " + TrimmedReason(system));
    EXPECT_TRUE(shown.ends_with(".")) << shown;
    EXPECT_FALSE(shown.ends_with("。.") || shown.ends_with("..")) << shown;
  }
  EXPECT_EQ(WithFullStop("Cannot open file \"C:\\a\". " + TrimmedReason("共享冲突。")),
            "Cannot open file \"C:\\a\". 共享冲突.");
}

}  // namespace
