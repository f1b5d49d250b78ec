// The help file built into the program has a topic for every help context
// the program passes: the 43 controls, the commands' prompts, the other
// prompts and the dialogs. Each topic is reached from the contents and says
// something of its own.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <map>
#include <set>

#include "ftp/logon.h"
#include "ftp/remote_commands.h"
#include "dialogs/program_options.h"
#include "dialogs/session_options.h"
#include "core/session_profile.h"
#include "shell/command_table.h"
#include "shell/control_table.h"
#include "transfer/command_line_transfer.h"
#include "ui/about_dialog.h"
#include "ui/dialog_helpers.h"

namespace {

// Topics of 10 or less open the contents.
constexpr unsigned kContentsTopics = 10;

// Dialogs whose code comes with other work; their numbers are the ones those
// dialogs will pass (setup 30, advanced 35, new directory 185, options 260,
// session options 263, extensions 265, associations 530).
constexpr unsigned kDialogsStillToCome[] = {30, 35, 185, 260, 263, 265, 530};

std::set<unsigned> UsedHelpTopics() {
  std::set<unsigned> topics;
  for (const ControlDef& c : ControlTable) topics.insert(c.helpContext);
  for (const CommandDef& c : CommandTable()) topics.insert(c.helpTopic);
  for (unsigned t : {kHelpFirewallPassword, kHelpPassword, kHelpAccount, kHelpDirectoryPassword,
                     kMailAddressHelpTopic, kHelpCommandLine, kProgramOptionsHelpTopic, kAboutHelpTopic,
                     kMachineListingsHelpTopic})
    topics.insert(t);
  for (unsigned t : kDialogsStillToCome) topics.insert(t);
  return topics;
}

QString builtInHelp() {
  QFile f(QStringLiteral(":/help/ferrix-help.html"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Each section: from its heading to the next heading, as plain text.
std::map<unsigned, QString> Sections(const QString& html) {
  std::map<unsigned, QString> sections;
  static const QRegularExpression heading(QStringLiteral("<h2><a name=\"topic-(\\d+)\"></a>"));
  auto it = heading.globalMatch(html);
  std::vector<std::pair<unsigned, qsizetype>> starts;
  while (it.hasNext()) {
    auto m = it.next();
    starts.emplace_back(m.captured(1).toUInt(), m.capturedStart());
  }
  for (size_t i = 0; i < starts.size(); ++i) {
    const qsizetype end = i + 1 < starts.size() ? starts[i + 1].second : html.indexOf(QStringLiteral("</body>"));
    QTextDocument doc;
    doc.setHtml(html.mid(starts[i].second, end - starts[i].second));
    EXPECT_EQ(sections.count(starts[i].first), 0u) << "topic " << starts[i].first << " twice";
    sections[starts[i].first] = doc.toPlainText();
  }
  return sections;
}

TEST(HelpTopics, EveryHelpContextTheProgramUsesHasATopicThatSaysSomething) {
  const QString html = builtInHelp();
  ASSERT_FALSE(html.isEmpty());
  EXPECT_TRUE(html.contains(QStringLiteral("<a name=\"contents\"></a>")));
  const std::map<unsigned, QString> sections = Sections(html);
  for (unsigned topic : UsedHelpTopics()) {
    if (topic <= kContentsTopics) continue;
    SCOPED_TRACE(topic);
    auto found = sections.find(topic);
    ASSERT_NE(found, sections.end()) << "no topic " << topic;
    const QStringList words = found->second.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    EXPECT_GE(words.size(), 15) << found->second.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"#topic-%1\"").arg(topic))) << "not in the contents";
  }
}

TEST(HelpTopics, ShowHelpOpensTheTopicsAnchorOrTheContents) {
  for (unsigned topic : {0u, 10u, 266u, 380u, 220u}) {
    ASSERT_EQ(ShowHelp(topic), 1) << topic;
    QTextBrowser* help = HelpWindow();
    EXPECT_EQ(help->source().fragment(), topic <= kContentsTopics ? QStringLiteral("contents")
                                                                  : QStringLiteral("topic-%1").arg(topic));
    EXPECT_FALSE(help->document()->isEmpty());
  }
  delete HelpWindow();
}

}  // namespace
