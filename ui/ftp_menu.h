// The "FTP Menu" pop-up, built from the engine's menu table; every item sends
// its command number.
#pragma once

#include <functional>

class QMenu;
class QWidget;

QMenu* BuildFtpMenu(QWidget* parent, const std::function<void(int)>& send);
