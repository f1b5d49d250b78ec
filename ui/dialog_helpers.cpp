/*
 * Places dialogs, converts their units, shows help and dresses controls, working from a few
 * file-level variables. The main window and the help window are held as QPointer, so both read as
 * null once Qt has destroyed them, and the code here tests for that before using them. The
 * button-face colour and the scaled font are made when first needed and then reused; the font is
 * made again when the layout unit changes or after ReleaseControlFont. ControlColors ties these
 * together and is meant to run once a dialog's children exist.
 */
#include "ui/dialog_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QWidget>
#include <optional>

#include "core/config_store.h"
#include "shell/startup.h"

namespace {

QPointer<QWidget> mainWindow;
QPointer<QTextBrowser> helpWindow;
std::optional<QColor> buttonFace;

// The scaled control font and the layout unit it was made for.
struct ScaledFont {
  std::optional<QFont> font;
  int unit = 0;
} scaled;

constexpr unsigned kHelpContentsTopic = 10;
const char* const kBuiltInHelp = "qrc:/help/ferrix-help.html";

// A help file beside the program is used only when it is one of ours (HTML);
// anything else falls back to the help built into the program.
bool isOurHelpFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Leading blanks and letter case do not matter, so "  <!DOCTYPE HTML>" passes; a tag that starts
  // beyond the first 256 bytes is not seen.
  QByteArray start = file.read(256).trimmed().toLower();
  return start.startsWith("<!doctype html") || start.startsWith("<html");
}

// The product is taken in 64 bits so it cannot overflow, and half the divisor is added to round a
// non-negative result to the nearest: 7 * 6 / 4 gives (42 + 2) / 4 = 11. A zero divisor gives 0.
int mulDiv(int a, int b, int c) { return c == 0 ? 0 : static_cast<int>((int64_t{a} * b + c / 2) / c); }

QFont makeScaledFont(int unit) {
  QFont f = StockControlFont();
  int dpi = 96;
  if (QScreen* s = QGuiApplication::primaryScreen()) dpi = static_cast<int>(s->logicalDotsPerInchY());
  // At 96 dpi a unit of 20 gives (1920 + 70) / 140 = 14 pixels. The lower bound of 1 is there
  // because Qt rejects a pixel size of 0.
  f.setPixelSize(std::max(1, mulDiv(unit, dpi, 140)));
  f.setWeight(QFont::Normal);
  f.setFixedPitch(false);
  f.setStyleHint(QFont::AnyStyle);
  return f;
}

}  // namespace

void SetMainWindow(QWidget* window) { mainWindow = window; }
QWidget* CurrentMainWindow() { return mainWindow.data(); }

QSize DialogBaseUnits() {
  QFontMetrics m(StockControlFont());
  // Averages the 52 letters with rounding: a string 390 pixels wide gives 390 / 26 = 15, then (15
  // + 1) / 2 = 8.
  int average = (m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
  return QSize(std::max(1, average), std::max(1, m.height()));
}

QRect DialogUnitsToPixels(const QRect& u, QSize base) {
  return QRect(mulDiv(u.x(), base.width(), 4), mulDiv(u.y(), base.height(), 8),
               mulDiv(u.width(), base.width(), 4), mulDiv(u.height(), base.height(), 8));
}

QPoint CenteredTopLeft(QSize dialog, QPoint centre) {
  return QPoint(std::max(0, centre.x() - dialog.width() / 2),
                std::max(0, centre.y() - dialog.height() / 2));
}

void CenterDialog(QWidget* dialog, QWidget* over) {
  QPoint centre;
  QWidget* main = over ? over : CurrentMainWindow();
  if (main && main->isVisible() && !main->isMinimized()) {
    centre = main->mapToGlobal(QPoint(main->width() / 2, main->height() / 2));
  } else {
    QScreen* s = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    QRect desk = s ? s->geometry() : QRect(0, 0, 640, 480);
    centre = QPoint(desk.x() + desk.width() / 2, desk.y() + desk.height() / 2);
  }
  // move() places the frame's corner, so the size has to include the title bar and borders.
  dialog->move(CenteredTopLeft(dialog->frameGeometry().size(), centre));
}

QUrl HelpUrl(unsigned topic) {
  QString path = QString::fromStdString(helpPath);
  QUrl url = !path.isEmpty() && isOurHelpFile(path) ? QUrl::fromLocalFile(path) : QUrl(kBuiltInHelp);
  url.setFragment(topic <= kHelpContentsTopic ? QStringLiteral("contents")
                                              : QStringLiteral("topic-%1").arg(topic));
  return url;
}

int ShowHelp(unsigned topic) {
  if (!helpWindow) {
    helpWindow = new QTextBrowser();
    // Closing only hides the window, so the next call finds it again. With the next attribute off,
    // a help window left open does not keep the program running.
    helpWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    helpWindow->setAttribute(Qt::WA_QuitOnClose, false);
    helpWindow->setWindowTitle(QStringLiteral("Ferrix Help"));
    helpWindow->resize(560, 480);
    helpWindow->setOpenExternalLinks(true);
  }
  QUrl url = HelpUrl(topic);
  helpWindow->setSource(url, QTextDocument::HtmlResource);
  // An empty document counts as a failed read; returning here leaves a newly made window hidden.
  if (helpWindow->document()->isEmpty()) return 0;
  // setSource does not scroll again when only the document stays the same.
  helpWindow->scrollToAnchor(url.fragment());
  helpWindow->show();
  helpWindow->raise();
  helpWindow->activateWindow();
  return 1;
}

QTextBrowser* HelpWindow() { return helpWindow.data(); }

QColor ButtonFaceColor() {
  if (!buttonFace) buttonFace = QApplication::palette().color(QPalette::Button);
  return *buttonFace;
}

QFont StockControlFont() {
  QFont f = QApplication::font();
  f.setFixedPitch(false);
  f.setStyleHint(QFont::SansSerif);
  return f;
}

QFont SelectControlFont() {
  bool scaleWanted = settings.SCALE != 0 && startup.baseUnitY != unitY;
  // The cache is dropped on a new unit even when no scaling is wanted, so a later call cannot get
  // a font of the old size.
  if (unitY != scaled.unit) {
    scaled.unit = unitY;
    scaled.font.reset();
  }
  if (!scaleWanted) return StockControlFont();
  if (!scaled.font) scaled.font = makeScaledFont(unitY);
  return *scaled.font;
}

void ControlColors(QWidget* dialog) {
  QPalette face = dialog->palette();
  face.setColor(QPalette::Window, ButtonFaceColor());
  face.setColor(QPalette::Button, ButtonFaceColor());
  dialog->setPalette(face);
  dialog->setAutoFillBackground(true);
  QFont font = SelectControlFont();
  // The search goes through all levels, so labels inside group boxes are reached too; a child
  // added after this call keeps its own font.
  for (QWidget* child : dialog->findChildren<QWidget*>()) {
    if (qobject_cast<QLabel*>(child) || qobject_cast<QAbstractButton*>(child) ||
        qobject_cast<QGroupBox*>(child))
      child->setFont(font);
  }
}

void ReleaseControlFont() { scaled = ScaledFont{}; }
