// DLG_ABORT, the modeless "Xfer Status" dialog, and the progress port that
// lets the engine (transfer/transfer_progress.h) drive it. The main window
// makes one QtProgressView with itself as the owner and installs it.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "transfer/transfer_progress.h"
#include "ui/dialog_base.h"

class QLabel;
class QPushButton;

// Control 116. While an expected size is known it is the percentage bar
// (FILLPROC); otherwise an empty static.
class ProgressBarStatic : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressBarStatic(QWidget* parent = nullptr);
  void setBarShown(bool shown);
  // Repaints are left to the event loop, so a burst of chunks costs one paint.
  void setProgress(uint16_t percent, const QString& text);
  bool barShown() const { return shown_; }
  uint16_t percent() const { return percent_; }
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool shown_ = false;
  uint16_t percent_ = 0;
  QString text_;
};

class ProgressDialog : public DialogBase {
  Q_OBJECT
 public:
  explicit ProgressDialog(QWidget* owner);
  QLabel* info() const { return info_; }
  QLabel* count() const { return count_; }
  ProgressBarStatic* bar() const { return bar_; }
  QPushButton* button() const { return button_; }

  // Every way of closing (the button, Enter, Escape, the window's close box)
  // ends here and cancels the transfer; the engine then closes the dialog.
  void accept() override;
  void reject() override;
  // Back to the template's texts, for the next transfer.
  void clear();
  // The texts change but are not drawn again while held.
  void holdTexts(bool held);
  bool textsHeld() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The engine places it: where it was last closed, or centred.
  bool centreWhenShown() const override { return false; }

 private:
  void closeBy(int button);
  QLabel* info_;
  QLabel* count_;
  ProgressBarStatic* bar_;
  QPushButton* button_;
};

class QtProgressView : public ProgressPort {
 public:
  // The owner is the main window: the dialog stays above it and opens
  // centred over it. Without one it opens centred on the screen.
  explicit QtProgressView(QWidget* owner = nullptr);
  ~QtProgressView() override;

  void openDialog(int direction, const DialogRect& where) override;
  void closeDialog() override;
  bool isOpen() const override;
  DialogRect dialogRect() const override;
  void setInfoText(std::string_view text) override;
  void setByteCount(std::string_view text) override;
  void setBarShown(bool shown) override;
  void setBar(uint16_t percent, std::string_view text) override;
  // The main window's counter comes with the main window; until then the
  // dialog is the only display.
  void setProgressField(int, std::string_view) override {}

  // The dialog while it is open, else nullptr.
  ProgressDialog* dialog() const { return open_ ? dialog_.data() : nullptr; }
  // Closed, the window stays this long for the next file of a batch, so a
  // tree of small files shows one steady window rather than one a file.
  static constexpr int kLingerMs = 250;
  // The window on the screen: open, or lingering after its transfer.
  bool windowShown() const { return dialog_ && dialog_->isVisible(); }

 private:
  QPointer<QWidget> owner_;
  // One dialog serves every transfer, hidden in between: a batch of a
  // thousand files would otherwise make a thousand windows, whose deferred
  // deletions wait for the batch to end while each of them slows every
  // cursor change and event delivery.
  QPointer<ProgressDialog> dialog_;
  bool open_ = false;
  QTimer lingering_;
  // A batch of small files changes the texts hundreds of times a second:
  // the window is drawn at most every kPaintIntervalMs, its texts always
  // the newest (held_ lets it draw again).
  static constexpr qint64 kPaintIntervalMs = 40;
  void holdPaint();
  QElapsedTimer lastPaint_;
  QTimer held_;
};
