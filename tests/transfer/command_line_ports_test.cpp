// What the command-line transfer puts in front of the window's prompts passes
// every call through (a forward that is missing or goes to the wrong method
// shows here) and adds standard error to boxes.
#include "transfer/command_line_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_screen.h"

namespace {

TEST(CommandLinePorts, EveryCallReachesThePortBehind) {
  FakeScreen inner;
  inner.logOpen = true;
  inner.answers = {"typed"};
  inner.boxAnswers = {IDNO};
  CommandLineBoxes boxes(inner);

  std::string answer;
  EXPECT_EQ(boxes.runPrompt(PromptKind::Password, "Password:", "x", 85, answer), 1);
  EXPECT_EQ(answer, "typed");
  ASSERT_EQ(inner.prompts.size(), 1u);
  EXPECT_EQ(inner.prompts[0].kind, PromptKind::Password);
  EXPECT_EQ(inner.prompts[0].question, "Password:");
  EXPECT_EQ(inner.prompts[0].initial, "x");
  EXPECT_EQ(inner.prompts[0].helpTopic, 85);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(boxes.messageBox("Delete?", "Ferrix", MB_YESNO), IDNO);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Ferrix: Delete?\n");
  EXPECT_EQ(inner.boxes.size(), 1u);
  // Standard error gets no terminal escape from a reply: the box's text is shown.
  ::testing::internal::CaptureStderr();
  boxes.messageBox("550 \x1b]0;owned\x07 a\u202Etxt.exe\r\nTransfer failed", "Ferrix", MB_OK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Ferrix: 550 <U+001B>]0;owned<U+0007> a<U+202E>txt.exe\r\nTransfer failed\n");
  EXPECT_TRUE(boxes.canAsk());
  boxes.beep(MB_ICONASTERISK);
  EXPECT_EQ(inner.beeps, std::vector<unsigned>{MB_ICONASTERISK});
  EXPECT_EQ(boxes.showHelp(630), 1);
  EXPECT_EQ(inner.helpTopics, std::vector<unsigned>{630});
}

}  // namespace
