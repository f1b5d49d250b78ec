// The status lines of the main window and the Message Log window, as the
// message log feeds them.
#pragma once

#include <string_view>

class StatusPort {
 public:
  virtual ~StatusPort() = default;
  // The two status lines: the newest below, the one before it above.
  virtual void setNewestStatus(std::string_view text) = 0;
  virtual void setPreviousStatus(std::string_view text) = 0;
  // The Message Log window's list, while that window is open.
  virtual bool logWindowOpen() const = 0;
  virtual void addLogWindowLine(std::string_view text) = 0;
  // Opens the Message Log window (or raises it when it is open).
  virtual void showLogWindow() = 0;
};

StatusPort& statusPort();
void InstallStatusPort(StatusPort* port);  // nullptr puts the null one back
