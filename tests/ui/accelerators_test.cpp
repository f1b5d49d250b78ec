// The accelerator keys and the pop-up menu on real widgets: "<" and ">" are
// commands anywhere in the window and never reach a field; Alt keys send
// theirs; the menu's items send their commands in the menu's order.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

#include "ports/commands.h"
#include "ui/accelerator_filter.h"
#include "ui/ftp_menu.h"

namespace {

TEST(Accelerators, CharactersAndAltKeysBecomeCommandsBeforeAnyFieldSeesThem) {
  QWidget window;
  auto* mask = new QLineEdit(&window);
  QLineEdit other;  // another window: its keys are its own
  std::vector<int> sent;
  qApp->installEventFilter(new AcceleratorFilter(&window, [&](int c) { sent.push_back(c); }));
  window.show();
  other.show();
  QTest::keyClicks(mask, "a<b>");
  QTest::keyClick(mask, Qt::Key_N, Qt::AltModifier);
  QTest::keyClick(mask, Qt::Key_X, Qt::AltModifier);
  QTest::keyClicks(&other, "<");
  EXPECT_EQ(mask->text(), "ab");
  EXPECT_EQ(other.text(), "<");
  EXPECT_EQ(sent, (std::vector<int>{kReceiveFilesCommand, kSendFilesCommand, kCancelCommand, kExitCommand}));
}

TEST(FtpMenu, HasItsItemsInOrderAndEachSendsItsCommand) {
  QWidget owner;
  std::vector<int> sent;
  QMenu* menu = BuildFtpMenu(&owner, [&](int c) { sent.push_back(c); });
  QStringList top;
  for (QAction* a : menu->actions()) top << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(top, (QStringList{"FTP Menu", "-", "&Connection", "&FTP Commands", "&Associate...", "&Options...",
                              "&Show log...", "&Help", "A&bout"}));
  EXPECT_FALSE(menu->actions()[0]->isEnabled());
  QMenu* ftp = menu->actions()[3]->menu();
  ASSERT_NE(ftp, nullptr);
  QStringList items;
  for (QAction* a : ftp->actions()) items << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(items, (QStringList{"CWD", "PWD", "HELP", "SYST", "SITE", "QUOTE", "-", "LIST", "NLST", "-", "RETR", "STOR"}));
  ftp->actions()[3]->trigger();
  menu->actions()[2]->menu()->actions()[0]->trigger();
  menu->actions()[6]->trigger();
  EXPECT_EQ(sent, (std::vector<int>{kSystCommand, kMenuConnectCommand, kShowLogCommand}));
}

}  // namespace
