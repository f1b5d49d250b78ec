// One engine list box (listing/list_box.h) on the screen: a Qt model over its
// entries, a delegate that draws the tab-stop columns, and the QListView that
// keeps its selection in step with the engine's.
//
// The engine owns the entries, their order, the selection and the current
// item. The model only shows them; the view writes what the user selects
// back into the engine's ListBox and shows what the engine selects.
#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QListView>
#include <QStyledItemDelegate>
#include <string_view>

#include "listing/list_box.h"

class QFontMetrics;

// A list with tab stops puts them every 8 average character widths of its
// font (32 dialog units), measured from the start of the text.
int TabStopInterval(const QFontMetrics& metrics);
// The width of a text as the list draws it, each tab advancing to the next
// tab stop.
int TabbedTextWidth(const QFontMetrics& metrics, const QString& text);
// Draws a text with its tabs expanded, starting at left on the baseline.
void DrawTabbedText(class QPainter& painter, const QFontMetrics& metrics, int left, int baseline,
                    const QString& text);

// The Qt face of one ListBox. It attaches itself as the list's view for as
// long as it lives (a list has one view; the list must outlive it). A fill (beginFill/endFill) or an emptying costs one model
// reset; an entry added outside a fill is one inserted row.
class ListBoxModel : public QAbstractListModel, public ListBoxView {
  Q_OBJECT

 public:
  explicit ListBoxModel(ListBox& box, QObject* parent = nullptr);
  ~ListBoxModel() override;

  ListBox& listBox() const { return box_; }
  // Entries are measured (textExtent) with this font: the view's.
  void setFont(const QFont& font) { font_ = font; }
  // A file list's entries have a column separator ("\t| ") that is drawn as
  // columns; the log window's lines have none, and every tab in them shows.
  void setEntryColumns(bool columns) { entryColumns_ = columns; }
  // An entry as it is drawn, measured and read out: its control and
  // bidirectional characters visible.
  QString visibleText(std::string_view text) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The display text is the entry's visible form (its column tabs drawn by
  // ListBoxDelegate); the accessible text has each tab as a blank.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // ListBoxView
  void contentReset() override;
  void itemInserted(int index) override;
  void selectionChanged() override;
  void horizontalExtentChanged(int pixels) override;
  int textExtent(std::string_view text) override;

 signals:
  // The engine changed the selection or the current item, or an insert made
  // it drop the selection.
  void engineSelectionChanged();
  void engineExtentChanged(int pixels);

 private:
  ListBox& box_;
  QFont font_;
  bool entryColumns_ = true;
  // The rows the view was told of: entries added inside a fill stay unseen
  // until it ends, even when events run meanwhile.
  int rows_ = 0;
};

// Draws an entry with its tab-stop columns, one line of the font high. All
// entries are as wide as the list's horizontal extent, so with uniform item
// sizes the view asks for one size only.
class ListBoxDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit ListBoxDelegate(ListBoxModel* model, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The left margin of the text in an item.
  static constexpr int kTextMargin = 2;

 private:
  ListBoxModel* model_;
};

// The list box control: a QListView over a ListBoxModel with extended
// selection (any set of items, Shift and Ctrl with the mouse and keys, Ctrl+A)
// or single selection, the horizontal extent as the horizontal scroll range,
// and the list box notifications as a signal.
class ListBoxWidget : public QListView {
  Q_OBJECT

 public:
  // accessibleName names the list for screen readers ("local files").
  ListBoxWidget(ListBox& box, const QString& accessibleName, QWidget* parent = nullptr,
                bool extendedSelection = true);

  ListBox& listBox() const { return model_->listBox(); }
  ListBoxModel* listModel() const { return model_; }
  // Shows the engine's selection and current item now instead of on the next
  // pass of the event loop.
  void showEngineSelection();

 signals:
  // kListSelectionChange when the user changed the selection, kListDoubleClick
  // on a double click on an entry: the notifications the main window sends
  // on to the dispatch with the list's command.
  void listNotification(int notification);

 protected:
  void updateGeometries() override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void takeViewSelection(const QItemSelection& selected, const QItemSelection& deselected);
  void scheduleEngineSelection();
  void afterReset();

  ListBoxModel* model_;
  // Set while one side's change is written into the other, so that it does
  // not come back.
  bool syncing_ = false;
  bool engineSelectionPending_ = false;
  int shownCurrent_ = -1;
};
