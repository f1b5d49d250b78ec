/*
 * Shows an engine ListBox in a Qt list view and keeps the two selections equal. Changes in the
 * engine reach the model through the attached view, become Qt signals, and end in
 * showEngineSelection(), which runs later through the event loop. Clicks and keys go the other
 * way, from the selection model into the box. syncing_ marks a transfer in either direction so
 * that it is not echoed back. The delegate and the width calculation use the same tab walk and the
 * same visible text, so measured and drawn columns agree. The ListBox must outlive the model,
 * whose destructor still calls it.
 */
#include "ui/list_box_model.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <vector>

#include "core/visible_text.h"
#include "ports/commands.h"

namespace {

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Walks a text's tab-separated pieces, giving each piece and the x at which
// it starts.
template <typename Piece>
int ForEachTabbedPiece(const QFontMetrics& metrics, const QString& text, Piece&& piece) {
  const int interval = TabStopInterval(metrics);
  int x = 0;
  qsizetype from = 0;
  for (;;) {
    qsizetype tab = text.indexOf(QLatin1Char('\t'), from);
    QStringView part = QStringView(text).mid(from, tab < 0 ? -1 : tab - from);
    if (!part.isEmpty()) {
      piece(part, x);
      x += metrics.horizontalAdvance(part.toString());
    }
    // The last piece ends the walk, and x is then the full width. Empty pieces are not reported,
    // but their tabs still count, so a trailing tab widens the text.
    if (tab < 0) return x;
    // Moves to the next stop strictly to the right: with an interval of 56, both 56 and 60 go to
    // 112.
    x = (x / interval + 1) * interval;
    from = tab + 1;
  }
}

}  // namespace

// The minimum of 1 keeps the interval above zero, since the walk divides by it.
int TabStopInterval(const QFontMetrics& metrics) { return 8 * qMax(1, metrics.averageCharWidth()); }

int TabbedTextWidth(const QFontMetrics& metrics, const QString& text) {
  return ForEachTabbedPiece(metrics, text, [](QStringView, int) {});
}

void DrawTabbedText(QPainter& painter, const QFontMetrics& metrics, int left, int baseline, const QString& text) {
  ForEachTabbedPiece(metrics, text,
                     [&](QStringView part, int x) { painter.drawText(left + x, baseline, part.toString()); });
}

// The model

ListBoxModel::ListBoxModel(ListBox& box, QObject* parent) : QAbstractListModel(parent), box_(box) {
  box_.attachView(this);
}

ListBoxModel::~ListBoxModel() { box_.attachView(nullptr); }

// Answers from rows_ and not from the box, because Qt must see the old count until a change has
// been announced. Entries have no children, hence 0 for a valid parent.
int ListBoxModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant ListBoxModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_) return {};
  switch (role) {
    case Qt::DisplayRole:
      return visibleText(box_.textView(index.row()));
    case Qt::AccessibleTextRole:
      // Tabs only place columns on screen, so the accessible text has spaces in their place.
      return visibleText(box_.textView(index.row())).replace(QLatin1Char('\t'), QLatin1Char(' '));
    default:
      return {};
  }
}

// The engine has already changed its entries when it tells the view, so
// each change is announced and finished at once.
void ListBoxModel::contentReset() {
  beginResetModel();
  rows_ = box_.count();
  endResetModel();
  // A reset clears the view's selection, so the engine's has to be shown again afterwards.
  emit engineSelectionChanged();
}

void ListBoxModel::itemInserted(int index) {
  beginInsertRows(QModelIndex(), index, index);
  // The count changes between the two calls: inserting into 5 rows, Qt sees 5 at the announcement
  // and 6 at the end.
  rows_ = box_.count();
  endInsertRows();
  emit engineSelectionChanged();
}

void ListBoxModel::selectionChanged() { emit engineSelectionChanged(); }

void ListBoxModel::horizontalExtentChanged(int pixels) { emit engineExtentChanged(pixels); }

// Measures the text as it is drawn, not the raw bytes, in the font the widget last passed on.
int ListBoxModel::textExtent(std::string_view text) { return TabbedTextWidth(QFontMetrics(font_), visibleText(text)); }

// The entries stay the bytes they came as; only what is drawn shows their
// control characters, so no name can hide or reorder a part of itself.
QString ListBoxModel::visibleText(std::string_view text) const {
  return FromUtf8(entryColumns_ ? VisibleEntryText(text) : VisibleText(text));
}

// The delegate

ListBoxDelegate::ListBoxDelegate(ListBoxModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

void ListBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QString text = opt.text;
  // Cleared so that the style does not draw the text a second time beneath ours.
  opt.text.clear();
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  // The style draws the background, the selection and the focus frame; the
  // text is ours, with its columns.
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

  const bool selected = opt.state & QStyle::State_Selected;
  QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                               : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                    : QPalette::Inactive;
  painter->save();
  painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  painter->setFont(opt.font);
  QFontMetrics metrics(opt.font);
  // Centres the line of text in the row: height 20 with a font 16 high and an ascent of 13 puts
  // the baseline 2 + 13 = 15 below the top.
  int baseline = opt.rect.top() + (opt.rect.height() - metrics.height()) / 2 + metrics.ascent();
  DrawTabbedText(*painter, metrics, opt.rect.left() + kTextMargin, baseline, text);
  painter->restore();
}

QSize ListBoxDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  QFontMetrics metrics(option.font);
  return {qMax(1, model_->listBox().horizontalExtent()), metrics.height() + 1};
}

// The view

ListBoxWidget::ListBoxWidget(ListBox& box, const QString& accessibleName, QWidget* parent, bool extendedSelection)
    : QListView(parent), model_(new ListBoxModel(box, this)) {
  setModel(model_);
  setItemDelegate(new ListBoxDelegate(model_, this));
  // Lets Qt measure one item for all, which holds because the size hint does not depend on the
  // row.
  setUniformItemSizes(true);
  setSelectionMode(extendedSelection ? ExtendedSelection : SingleSelection);
  setEditTriggers(NoEditTriggers);
  setHorizontalScrollMode(ScrollPerPixel);
  setVerticalScrollMode(ScrollPerItem);
  setTextElideMode(Qt::ElideNone);
  setAccessibleName(accessibleName);
  model_->setFont(font());

  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListBoxWidget::takeViewSelection);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (syncing_) return;
    syncing_ = true;
    listBox().setCurSel(current.isValid() ? current.row() : -1);
    // Remembering the row here keeps a later engine update from scrolling to a place the user has
    // just chosen.
    shownCurrent_ = listBox().curSel();
    syncing_ = false;
  });
  connect(model_, &ListBoxModel::engineSelectionChanged, this, &ListBoxWidget::scheduleEngineSelection);
  connect(model_, &ListBoxModel::engineExtentChanged, this, [this] {
    // Every item is as wide as the extent: the one cached item size is stale.
    emit itemDelegate()->sizeHintChanged(model_->index(0));
  });
  connect(model_, &QAbstractItemModel::modelReset, this, &ListBoxWidget::afterReset);
  connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit listNotification(kListDoubleClick); });
}

void ListBoxWidget::takeViewSelection(const QItemSelection& selected, const QItemSelection& deselected) {
  if (syncing_) return;
  syncing_ = true;
  ListBox& box = listBox();
  // Ranges include both ends. Deselected ones go first, so the newly selected rows have the last
  // word in the box.
  for (const QItemSelectionRange& range : deselected) box.selectRange(range.top(), range.bottom(), false);
  for (const QItemSelectionRange& range : selected) box.selectRange(range.top(), range.bottom(), true);
  // Cleared before the notification, so that a listener changing the selection can have it shown
  // in the view.
  syncing_ = false;
  emit listNotification(kListSelectionChange);
}

// The engine may change the selection item by item; the view follows once
// per pass of the event loop, before the next click or key at the latest.
void ListBoxWidget::scheduleEngineSelection() {
  if (syncing_ || engineSelectionPending_) return;
  engineSelectionPending_ = true;
  QMetaObject::invokeMethod(
      this, [this] {
        // A click or key may have shown the selection already, in which case the queued call has
        // nothing left to do.
        if (engineSelectionPending_) showEngineSelection();
      },
      Qt::QueuedConnection);
}

void ListBoxWidget::showEngineSelection() {
  engineSelectionPending_ = false;
  const ListBox& box = listBox();
  QItemSelection selection;
  const std::vector<int> items = box.selectedItems(box.count());
  // Joins neighbouring rows into ranges: 2, 3, 4, 7 become 2 to 4 and 7. This relies on the items
  // coming in ascending order.
  for (size_t i = 0; i < items.size();) {
    size_t j = i;
    while (j + 1 < items.size() && items[j + 1] == items[j] + 1) ++j;
    selection.append(QItemSelectionRange(model_->index(items[i]), model_->index(items[j])));
    i = j + 1;
  }
  syncing_ = true;
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  const int current = box.curSel();
  // NoUpdate moves the current row without touching the selection just set.
  if (current >= 0)
    selectionModel()->setCurrentIndex(model_->index(current), QItemSelectionModel::NoUpdate);
  else
    selectionModel()->clearCurrentIndex();
  syncing_ = false;
  // Scrolls only when the current row has changed, so selecting other rows does not pull the list
  // away from where the user is reading.
  if (current >= 0 && current != shownCurrent_) scrollTo(model_->index(current));
  shownCurrent_ = current;
}

// Row numbers mean nothing after a reset; with -1 the next current row is scrolled to even if its
// number is the same.
void ListBoxWidget::afterReset() { shownCurrent_ = -1; }

void ListBoxWidget::updateGeometries() {
  QListView::updateGeometries();
  // The engine's horizontal extent is the scroll range, as wide as it says
  // whatever the entries are.
  const int width = viewport()->width();
  QScrollBar* bar = horizontalScrollBar();
  // Runs after the base class, which sets a range of its own. An extent of 900 in a view 300 wide
  // scrolls from 0 to 600; a narrower extent gives no scrolling.
  bar->setRange(0, qMax(0, listBox().horizontalExtent() - width));
  bar->setPageStep(width);
  bar->setSingleStep(qMax(1, fontMetrics().averageCharWidth()));
}

void ListBoxWidget::changeEvent(QEvent* event) {
  // Text widths must be measured in the font that is drawn.
  if (event->type() == QEvent::FontChange) model_->setFont(font());
  QListView::changeEvent(event);
}

void ListBoxWidget::mousePressEvent(QMouseEvent* event) {
  // Shift and Ctrl clicks build on the selection in the view, so a waiting engine change has to be
  // in it first.
  if (engineSelectionPending_) showEngineSelection();
  QListView::mousePressEvent(event);
}

void ListBoxWidget::keyPressEvent(QKeyEvent* event) {
  // Arrow keys start from the current row, which may be waiting to be updated too.
  if (engineSelectionPending_) showEngineSelection();
  QListView::keyPressEvent(event);
}
