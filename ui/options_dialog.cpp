/*
 * Builds a column of push buttons in which each button either runs another modal dialog on top of
 * this one or saves something at once. The menu stays open after each of these actions, and only
 * the last button ends it through done(1). Nothing is collected for the caller: every handler acts
 * directly on the program's settings or shared state.
 */
#include "ui/options_dialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/options_menu.h"
#include "dialogs/program_options.h"
#include "core/prompts.h"
#include "ui/associate_dialog.h"
#include "ui/dialog_helpers.h"
#include "ui/extensions_dialog.h"
#include "ui/session_options_dialog.h"

namespace {

constexpr int kProgramOptions = 915, kSessionOptions = 917, kExtensions = 129, kAssociations = 130,
              kSaveDirName = 911, kSaveWindowPlace = 128;

}  // namespace

OptionsDialog::OptionsDialog(QWidget* owner)
    : DialogBase(owner,
                 kFixedDialogFrame,
                 kOptionsMenuHelpTopic) {
  setObjectName(QStringLiteral("DLG_OPTIONS"));
  setWindowTitle(QStringLiteral("Options"));
  setModal(true);

  auto* column = new QVBoxLayout(this);
  auto add = [&](int number, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::number(number));
    // Without this a focused button would take Enter for itself; now Enter goes to the default
    // button, which is Exit.
    b->setAutoDefault(false);
    b->setMinimumWidth(unitSize(110, 0).width());
    column->addWidget(b);
    return b;
  };
  QPushButton* exitButton = nullptr;
  connect(add(kProgramOptions, "&Ferrix Options..."), &QPushButton::clicked, this, [this] {
    ShowProgramOptions();
    // Looked up by name at click time, because the Exit button is created further down, after this
    // handler.
    findChild<QPushButton*>(QStringLiteral("1"))->setFocus();
  });
  connect(add(kSessionOptions, "&Session Options..."), &QPushButton::clicked, this,
          [this] { RunSessionOptionsDialog(this); });
  connect(add(kExtensions, "&Extensions..."), &QPushButton::clicked, this, [this] { RunExtensionsDialog(this); });
  connect(add(kAssociations, "&Associations..."), &QPushButton::clicked, this, [this] {
    inputText.clear();
    RunAssociationsDialog(this);
  });
  QPushButton* saveDirs = add(kSaveDirName, "Sa&ve Dir Name");
  // Decided once while the menu is built; the button does not change while it is open.
  saveDirs->setEnabled(CanSaveDirNames());
  connect(saveDirs, &QPushButton::clicked, this, [] { SaveDirNames(); });
  connect(add(kSaveWindowPlace, "Save &Win Loc"), &QPushButton::clicked, this, [] {
    QWidget* main = CurrentMainWindow();
    if (!main) return;
    // As start-up places it: the frame's position and the window's own size.
    SaveWindowPlacement(main->isMaximized(), main->x(), main->y(), main->width(), main->height());
  });
  exitButton = add(1, "E&xit");
  exitButton->setDefault(true);
  connect(exitButton, &QPushButton::clicked, this, [this] { done(1); });
  column->setSizeConstraint(QLayout::SetFixedSize);
}

// The result of exec() is dropped, so the caller gets 1 however the menu was closed.
int RunOptionsMenuDialog(QWidget* owner) {
  OptionsDialog dialog(owner);
  dialog.exec();
  return 1;
}
