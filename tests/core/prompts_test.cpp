// The engine half of the prompts: what the dialog is given, where the answer
// goes, and the help topic's lifetime.
#include "core/prompts.h"

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

using PromptsTest = EngineTest;

TEST_F(PromptsTest, WithoutABufferTheFieldStartsEmptyAndTheAnswerStaysInInputText) {
  // Stale text from an earlier prompt must not turn up as the initial text.
  inputText = "left over";
  fake.answers = {std::string("typed")};
  EXPECT_EQ(PromptForText(nullptr, "Enter %s name:", "file"), 1);
  ASSERT_EQ(fake.prompts.size(), 1u);
  EXPECT_EQ(fake.prompts[0].kind, PromptKind::Text);
  EXPECT_EQ(fake.prompts[0].question, "Enter file name:");
  EXPECT_EQ(fake.prompts[0].initial, "");
  EXPECT_EQ(inputText, "typed");
}

TEST_F(PromptsTest, ABufferGivesTheInitialTextAndTakesOnlyAConfirmedAnswer) {
  for (PromptKind kind : {PromptKind::Text, PromptKind::Password}) {
    // Text and password prompts keep the same rules for the buffer, so one body checks both.
    auto ask = [kind](std::string* buffer) {
      return kind == PromptKind::Text ? PromptForText(buffer, "Question:")
                                      : PromptForPassword(buffer, "Question:");
    };
    std::string buffer = "abc";
    // The fake adds to its list of prompts, so the second round starts by emptying it.
    fake.prompts.clear();
    // A cancelled prompt returns 0 and leaves the caller's buffer as it was.
    fake.answers = {std::nullopt};
    EXPECT_EQ(ask(&buffer), 0);
    EXPECT_EQ(buffer, "abc");
    ASSERT_EQ(fake.prompts.size(), 1u);
    EXPECT_EQ(fake.prompts[0].kind, kind);
    EXPECT_EQ(fake.prompts[0].initial, "abc");

    fake.answers = {std::string("xyz")};
    EXPECT_EQ(ask(&buffer), 1);
    EXPECT_EQ(buffer, "xyz");
    EXPECT_EQ(inputText, "xyz");
  }
}

TEST_F(PromptsTest, EveryPromptResetsTheHelpTopicWhenItCloses) {
  fake.answers = {std::string("a"), std::nullopt, std::string("c")};
  // The topic has to be set anew before each prompt, as closing one clears it. The second prompt
  // is cancelled, the other two are answered.
  promptHelpTopic = 180;
  PromptForText(nullptr, "q");
  promptHelpTopic = 80;
  PromptForPassword(nullptr, "q");
  promptHelpTopic = 650;
  PromptWithHistory("/", "q");
  ASSERT_EQ(fake.prompts.size(), 3u);
  EXPECT_EQ(fake.prompts[0].helpTopic, 180);
  EXPECT_EQ(fake.prompts[1].helpTopic, 80);
  EXPECT_EQ(fake.prompts[2].helpTopic, 650);
  EXPECT_EQ(promptHelpTopic, 0);
}

TEST_F(PromptsTest, TheHistoryPromptStartsFromItsTextAndAnswersInInputTextOnly) {
  // The history prompt takes its text as a value to start from, not as a buffer to fill, so
  // callers must fetch the answer from inputText.
  const std::string initial = "/pub/incoming";
  fake.answers = {std::string("/tmp")};
  EXPECT_EQ(PromptWithHistory(initial, "Enter remote directory name:"), 1);
  EXPECT_EQ(fake.prompts[0].kind, PromptKind::History);
  EXPECT_EQ(fake.prompts[0].initial, "/pub/incoming");
  EXPECT_EQ(inputText, "/tmp");
  EXPECT_EQ(initial, "/pub/incoming");
}

TEST_F(PromptsTest, AnswersAreCutTo69CharactersWithoutSplittingACharacter) {
  std::string buffer;
  fake.answers = {std::string(100, 'a')};
  PromptForText(&buffer, "q");
  EXPECT_EQ(buffer, std::string(69, 'a'));

  std::string umlauts;
  // Each umlaut is two bytes in UTF-8. The limit counts characters, so 69 of the 80 remain, which
  // is 138 bytes; a cut at 69 bytes would split the 35th.
  for (int i = 0; i < 80; ++i) umlauts += "\xC3\xA4";
  fake.answers = {umlauts};
  PromptForText(&buffer, "q");
  EXPECT_EQ(buffer, umlauts.substr(0, 2 * 69));
}

TEST_F(PromptsTest, AnOverlongQuestionIsCutToTheQuestionBuffer) {
  fake.answers = {std::nullopt};
  PromptForText(nullptr, "%s", std::string(2000, 'q').c_str());
  // One place of kPromptTextSize is left for the terminating zero.
  EXPECT_EQ(promptText.size(), kPromptTextSize - 1);
}

namespace {
// The names are out of alphabetical order on purpose: the list must arrive in the order the source
// gives.
std::vector<std::string> cachedDirectories() { return {"/b", "/a"}; }
}  // namespace

TEST_F(PromptsTest, TheHistoryListComesFromTheInstalledSource) {
  EXPECT_TRUE(PromptHistoryDirectories().empty());
  SetPromptHistorySource(&cachedDirectories);
  EXPECT_EQ(PromptHistoryDirectories(), (std::vector<std::string>{"/b", "/a"}));
  // The source outlives the test, so it is taken out again; the check for an empty list above
  // relies on none being installed.
  SetPromptHistorySource(nullptr);
}
