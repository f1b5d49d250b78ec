// What every dialog of the program shares: dialog units, the main window it
// is centred over, the help window, and the colours and font of its controls.
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>

class QTextBrowser;
class QWidget;

// The main window registers itself when it is made and unregisters when it goes.
void SetMainWindow(QWidget* window);
QWidget* CurrentMainWindow();

// Base units of the control font, as dialog templates measure in them:
// x is a quarter of the average character width, y an eighth of its height.
QSize DialogBaseUnits();
QRect DialogUnitsToPixels(const QRect& units, QSize base);

// The top-left corner that puts a dialog of this size over the centre point,
// raised to 0 where it would lie left of or above the screen.
QPoint CenteredTopLeft(QSize dialog, QPoint centre);
// Over the centre of the main window's client area (or of `over`) while it
// is visible and not minimised, otherwise over the centre of the screen. The
// size is kept.
void CenterDialog(QWidget* dialog, QWidget* over = nullptr);

// A topic of 10 or less opens the contents, any other its own section.
QUrl HelpUrl(unsigned topic);
// Opens (or raises) the help window at the topic; 1 when shown, 0 when the
// help could not be read.
int ShowHelp(unsigned topic);
QTextBrowser* HelpWindow();  // the window ShowHelp uses, or nullptr before the first call

// The button-face colour, taken once when first asked for.
QColor ButtonFaceColor();
// The control font: the desktop's variable-pitch font, or with SCALE on a
// font scaled to the shrunken layout unit of a short main window.
QFont SelectControlFont();
QFont StockControlFont();
// Dialog background and button/static texts in the button face and the
// control font; edit fields, lists and combo boxes keep their own colours.
void ControlColors(QWidget* dialog);
// Forgets the scaled control font (shutdown).
void ReleaseControlFont();
