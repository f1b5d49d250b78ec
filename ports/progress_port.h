// The progress display of a transfer: the modeless "Xfer Status" dialog, or
// with HASH off the main window's byte counter. The engine decides what is
// shown (transfer/transfer_progress.h); this only shows it.
#pragma once

#include <cstdint>
#include <string_view>

// A window's rectangle in screen coordinates (the frame, as the window
// system places it).
struct DialogRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool isZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

class ProgressPort {
 public:
  virtual ~ProgressPort() = default;
  // Creates and shows the dialog at `where`, or over the centre of the main
  // window when `where` is all zero. It does not take the focus from another
  // application's window.
  virtual void openDialog(int direction, const DialogRect& where) = 0;
  // Ends the dialog's transfer without calling back into the engine (the
  // window may stay a moment for the next file of a batch).
  virtual void closeDialog() = 0;
  virtual bool isOpen() const = 0;
  // Where the dialog is now (read when it closes).
  virtual DialogRect dialogRect() const = 0;
  virtual void setInfoText(std::string_view text) = 0;   // control 831
  virtual void setByteCount(std::string_view text) = 0;  // control 104
  // Control 116: whether it is the percentage bar (an expected size is known)
  // or stays an empty static, and the bar's percentage and text.
  virtual void setBarShown(bool shown) = 0;
  virtual void setBar(uint16_t percent, std::string_view text) = 0;
  // The main window's byte counter for a transfer shown without the dialog:
  // direction 2 the receive field, any other the send field.
  virtual void setProgressField(int direction, std::string_view text) = 0;
};

ProgressPort& progressPort();
void InstallProgressPort(ProgressPort* port);
