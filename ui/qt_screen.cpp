/*
 * Puts prompts, message boxes and the host dialog on the screen as modal Qt windows over the main
 * window. Each of these first asks canAsk(), and without a person to answer it returns at once
 * with a cancelling or default answer, so an unattended run does not block.
 * ChooseOffscreenWithoutDisplay, called earlier, selects a platform that canAsk() then recognises
 * as unattended.
 */
#include "ui/qt_screen.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "core/visible_text.h"
#include "ui/dialog_helpers.h"
#include "ui/host_dialog.h"
#include "ui/prompt_dialogs.h"

namespace {

// The flags hold two numbers, one per hex digit: MB_YESNO | MB_ICONQUESTION is 0x24, which gives
// buttons 0x04 and icon 0x20.
constexpr unsigned kButtonsMask = 0x000F;
constexpr unsigned kIconMask = 0x00F0;

// What nobody answering means: go ahead only where there is nothing to refuse.
int unattendedAnswer(unsigned buttons) {
  switch (buttons) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    // MB_OK and any unlisted number, matching the lone Ok button messageBox() shows for them.
    default:
      return IDOK;
  }
}

QMessageBox::Icon iconOf(unsigned flags) {
  switch (flags & kIconMask) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONASTERISK:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

int QtScreen::runPrompt(PromptKind kind, std::string_view question, std::string_view initial,
                        uint16_t helpTopic, std::string& answer) {
  if (!canAsk()) return 0;
  return RunPromptDialog(kind, question, initial, helpTopic, answer);
}

int QtScreen::messageBox(std::string_view text, std::string_view caption, unsigned flags) {
  unsigned buttons = flags & kButtonsMask;
  // The text may carry a server's reply or a remote name.
  const std::string shown = VisibleLines(text);
  if (!canAsk()) {
    // The caption is a view that need not end in a null, so its length is passed along.
    std::fprintf(stderr, "%.*s%s%s\n", static_cast<int>(caption.size()), caption.data(),
                 caption.empty() ? "" : ": ", shown.c_str());
    return unattendedAnswer(buttons);
  }
  QMessageBox box(iconOf(flags), QString::fromUtf8(caption.data(), static_cast<int>(caption.size())),
                  QString::fromStdString(shown), QMessageBox::NoButton,
                  CurrentMainWindow());
  box.setTextFormat(Qt::PlainText);
  struct Choice {
    QMessageBox::StandardButton button;
    int answer;
  };
  // One table adds the buttons, picks the default (its first entry, Ok or Yes) and turns the
  // clicked button back into the answer number.
  std::vector<Choice> choices;
  switch (buttons) {
    case MB_OKCANCEL:
      choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNOCANCEL:
      choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO:
      choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
      break;
    default:
      choices = {{QMessageBox::Ok, IDOK}};
      break;
  }
  for (const Choice& c : choices) box.addButton(c.button);
  box.setDefaultButton(choices.front().button);
  CenterDialog(&box);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (const Choice& c : choices)
    if (clicked == box.button(c.button)) return c.answer;
  // Closed without a button: what Escape would have chosen.
  return unattendedAnswer(buttons);
}

bool QtScreen::canAsk() const {
  if (canAskOverride_) return *canAskOverride_;
  // Fails when there is no application object or it has no widgets, as with a plain
  // QCoreApplication.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void QtScreen::beep(unsigned) { QApplication::beep(); }

int QtScreen::showHelp(unsigned topic) { return ShowHelp(topic); }

int QtScreen::runHostDialog() {
  if (!canAsk()) return IDCANCEL;
  // The host dialog's 1 becomes IDOK and every other result IDCANCEL.
  return RunHostDialog(CurrentMainWindow()) == 1 ? IDOK : IDCANCEL;
}

void ChooseOffscreenWithoutDisplay() {
  // An empty variable counts as not set: with DISPLAY="" and the other two missing, the offscreen
  // platform is chosen.
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return;
  std::fprintf(stderr, "Ferrix: no display found; running without windows (offscreen).\n");
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}
