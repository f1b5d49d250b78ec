/*
 * Builds nested menus in one pass over the flat kFtpMenu table and pops the result up at a point.
 * The menus still open form a stack: a submenu entry pushes one, its end entry pops it, and other
 * entries go into the menu on top.
 */
#include "ui/ftp_menu.h"

#include <QMenu>
#include <vector>

#include "shell/menus.h"
#include "ui/dialog_base.h"

QMenu* BuildFtpMenu(QWidget* parent, const std::function<void(int)>& send) {
  auto* top = new QMenu(parent);
  top->setObjectName(QStringLiteral("FTP Menu"));
  top->setAccessibleName(QStringLiteral("FTP Menu"));
  std::vector<QMenu*> open{top};
  for (const MenuItem& item : kFtpMenu) {
    QMenu* menu = open.back();
    const QString text = QString::fromLatin1(item.text);
    switch (item.kind) {
      case MenuItemKind::Title:
        menu->addAction(text)->setEnabled(false);
        break;
      case MenuItemKind::Separator:
        menu->addSeparator();
        break;
      case MenuItemKind::SubMenu: {
        QMenu* sub = menu->addMenu(text);
        sub->setAccessibleName(WithoutMnemonic(text));
        open.push_back(sub);
        break;
      }
      case MenuItemKind::EndSubMenu:
        // The table must pair this with a SubMenu entry; one too many would empty the stack and
        // leave back() invalid.
        open.pop_back();
        break;
      case MenuItemKind::Command: {
        const int command = item.command;
        QAction* action = menu->addAction(text);
        action->setData(command);
        action->setObjectName(QString::number(command));
        // The connection keeps its own copy of send, so the caller's may go away.
        QObject::connect(action, &QAction::triggered, top, [send, command] { send(command); });
        break;
      }
    }
  }
  return top;
}

void ShowFtpMenu(QMenu* menu, QPoint globalPos) {
  menu->popup(QPoint(globalPos.x() - menu->sizeHint().width() / 2, globalPos.y()));
}
