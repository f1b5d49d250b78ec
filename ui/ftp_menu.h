// The "FTP Menu" pop-up, built from the engine's menu table; every item sends
// its command number.
#pragma once

#include <functional>

class QMenu;
class QWidget;

class QPoint;

QMenu* BuildFtpMenu(QWidget* parent, const std::function<void(int)>& send);
// Shows it centred across the point (the pointer), its top there; returns at once.
void ShowFtpMenu(QMenu* menu, QPoint globalPos);
