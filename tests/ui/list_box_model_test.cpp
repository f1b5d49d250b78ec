/*
 * Drives a ListBoxWidget and the ListBox behind it from both ends: engine calls must show up in
 * the Qt model, selection and scroll bar, and mouse or key input must come back through the
 * ListBox queries. The fixture owns a sorted list, an unsorted one and the window that parents the
 * widget. A test attaches its view with makeView before filling the list, so the fill is seen by a
 * live view. After changing the selection or the extent from the engine side, the tests run
 * processEvents before they read the widget.
 */
#include "ui/list_box_model.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "ports/commands.h"

namespace {

class ListBoxWidgetTest : public ::testing::Test {
 protected:
  // Carries out deletions queued with deleteLater, for any receiver since that argument is null;
  // no event loop runs between tests to do it.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // The view is a child of window, which deletes it, so callers do not own the pointer. The window
  // is shown so that the row rectangles click depends on are laid out.
  ListBoxWidget* makeView(ListBox& box, bool extended = true) {
    auto* view = new ListBoxWidget(box, QStringLiteral("remote files"), &window, extended);
    view->setGeometry(0, 0, 300, 200);
    window.resize(300, 200);
    window.show();
    return view;
  }
  static void fill(ListBox& box, const std::vector<std::string>& entries) {
    box.beginFill();
    for (const auto& e : entries) box.addString(e);
    box.endFill();
  }
  static QStringList rows(const QAbstractItemModel& model) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) out << model.index(i, 0).data().toString();
    return out;
  }
  // x stays at 20 instead of the row's centre because a row can be wider than the viewport.
  // Nothing is scrolled here, so the row must already be in view.
  void click(ListBoxWidget* view, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, QPoint(20, r.center().y()));
  }

  // The lists outlive the window that shows them.
  ListBox sorted{true};
  ListBox plain{false};
  // Declared last, so it is destroyed first and takes its child widgets along while both lists
  // still exist.
  QWidget window;
};

TEST_F(ListBoxWidgetTest, AFillIsOneResetInSortedOrder) {
  ListBox& box = sorted;
  ListBoxWidget* view = makeView(box);
  QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
  QSignalSpy inserts(view->model(), &QAbstractItemModel::rowsInserted);
  box.beginFill();
  for (const char* e : {"zeta", "Alpha", "beta", "alpha", "Gamma"}) box.addString(e);
  // Events that run during the fill see none of it.
  QCoreApplication::processEvents();
  EXPECT_EQ(view->model()->rowCount(), 0);
  box.endFill();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(inserts.count(), 0);
  // Letter case ignored, equal entries in the order they came.
  EXPECT_EQ(rows(*view->model()), (QStringList{"Alpha", "alpha", "beta", "Gamma", "zeta"}));

  // Outside a fill an entry is one inserted row at its sorted place.
  box.addString("delta");
  ASSERT_EQ(inserts.count(), 1);
  // Argument 1 of rowsInserted is the first new row: "delta" sorts after Alpha, alpha and beta,
  // hence 3.
  EXPECT_EQ(inserts.at(0).at(1).toInt(), 3);
  EXPECT_EQ(rows(*view->model()), (QStringList{"Alpha", "alpha", "beta", "delta", "Gamma", "zeta"}));

  box.resetContent();
  // One reset from endFill and one from resetContent; the single insertion between them added
  // none.
  EXPECT_EQ(resets.count(), 2);
  EXPECT_EQ(view->model()->rowCount(), 0);
}

TEST_F(ListBoxWidgetTest, UserSelectionReachesTheEngine) {
  ListBox& box = plain;
  ListBoxWidget* view = makeView(box);
  fill(box, {"a", "b", "c", "d", "e", "f"});
  QSignalSpy notes(view, &ListBoxWidget::listNotification);

  click(view, 1);
  EXPECT_EQ(box.selectedItems(), (std::vector<int>{1}));
  EXPECT_EQ(box.curSel(), 1);
  click(view, 3, Qt::ShiftModifier);
  EXPECT_EQ(box.selectedItems(), (std::vector<int>{1, 2, 3}));
  // Ctrl toggles one entry at a time: {1, 2, 3} gains 5, then loses 2, leaving {1, 3, 5}.
  click(view, 5, Qt::ControlModifier);
  click(view, 2, Qt::ControlModifier);
  EXPECT_EQ(box.selectedItems(), (std::vector<int>{1, 3, 5}));
  // The current entry follows the last click even when that click deselected it.
  EXPECT_EQ(box.curSel(), 2);
  click(view, 0);
  EXPECT_EQ(box.selectedItems(), (std::vector<int>{0}));
  // Five clicks so far, so at least five notifications; more are accepted as long as they are
  // selection changes.
  ASSERT_GE(notes.count(), 5);
  for (const auto& n : notes) EXPECT_EQ(n.at(0).toInt(), kListSelectionChange);

  notes.clear();
  // As the window system sends it: a click, then the double click.
  QRect r = view->visualRect(view->model()->index(4, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, r.center().y()));
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, r.center().y()));
  QList<int> seen;
  for (const auto& n : notes) seen << n.at(0).toInt();
  EXPECT_TRUE(seen.contains(kListDoubleClick));
  EXPECT_EQ(seen.count(kListDoubleClick), 1);
}

TEST_F(ListBoxWidgetTest, EngineSelectionIsShownWithoutNotifying) {
  ListBox& box = sorted;
  ListBoxWidget* view = makeView(box);
  fill(box, {"e", "d", "c", "b", "a"});
  QSignalSpy notes(view, &ListBoxWidget::listNotification);

  // Selects 1, 2 and 3; setSel then takes 2 out, and setCurSel moves the current row to 3 without
  // clearing row 1.
  box.selectRange(1, 3, true);
  box.setSel(false, 2);
  box.setCurSel(3);
  QCoreApplication::processEvents();
  QItemSelectionModel* sel = view->selectionModel();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sel->isSelected(view->model()->index(i, 0)), i == 1 || i == 3) << i;
  EXPECT_EQ(sel->currentIndex().row(), 3);
  // Checked after processEvents, so a notification raised while the view catches up would be
  // noticed too.
  EXPECT_TRUE(notes.isEmpty());
  EXPECT_EQ(box.selectedItems(), (std::vector<int>{1, 3}));

  // An entry sorted in ahead of the selection drops it in the engine; the
  // view follows instead of shifting its own.
  box.addString("0");
  QCoreApplication::processEvents();
  EXPECT_FALSE(sel->hasSelection());
  EXPECT_EQ(box.selCount(), 0);

  // Selecting everything from the engine, and a click on top of it.
  box.setSel(true, -1);
  QCoreApplication::processEvents();
  // Index -1 addressed the whole list: the five filled entries and "0" make six.
  EXPECT_EQ(sel->selectedIndexes().size(), 6);
  click(view, 2, Qt::ControlModifier);
  EXPECT_EQ(box.selectedItems(), (std::vector<int>{0, 1, 3, 4, 5}));
}

TEST_F(ListBoxWidgetTest, SelectAllAndCtrlClickInAHundredThousandEntries) {
  ListBox& box = sorted;
  ListBoxWidget* view = makeView(box);
  std::vector<std::string> entries;
  // 7919 shares no factor with 100000, so the remainder takes each value once: 100000 distinct
  // names in scrambled order. The largest product, 99999 * 7919 = 791892081, still fits a 32-bit
  // int.
  for (int i = 0; i < 100000; ++i) entries.push_back("file" + std::to_string((i * 7919) % 100000));
  QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
  fill(box, entries);
  EXPECT_EQ(resets.count(), 1);
  ASSERT_EQ(view->model()->rowCount(), 100000);

  view->setFocus();
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(box.selCount(), 100000);
  std::vector<int> read = box.selectedItems();
  // The returned list is capped at kMaxSelectedItems, lowest rows first, while selCount gives the
  // full number. Row 99999 is therefore checked with isSelected below.
  ASSERT_EQ(read.size(), static_cast<size_t>(kMaxSelectedItems));
  EXPECT_EQ(read.front(), 0);
  EXPECT_EQ(read.back(), kMaxSelectedItems - 1);

  click(view, 2, Qt::ControlModifier);
  EXPECT_EQ(box.selCount(), 99999);
  EXPECT_FALSE(box.isSelected(2));
  EXPECT_TRUE(box.isSelected(99999));
  EXPECT_EQ(box.curSel(), 2);
}

TEST_F(ListBoxWidgetTest, TabStopsAndTheHorizontalExtent) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  QFontMetrics fm(font);
  const int stop = TabStopInterval(fm);
  ASSERT_GT(stop, 0);
  struct Case {
    const char* text;
    int width;
  };
  const int name12 = fm.horizontalAdvance(QStringLiteral("readme.txt  "));
  // A tab moves to the next stop strictly past the text. With a stop of 56 and text 96 wide, 96 /
  // 56 + 1 = 2, so the column starts at 112; text ending exactly on a stop moves on a whole stop.
  const int column = (name12 / stop + 1) * stop;
  const Case cases[] = {
      {"", 0},
      {"\t", stop},
      {"\t\t", 2 * stop},
      {"a\tb", stop + fm.horizontalAdvance(QStringLiteral("b"))},
      {"readme.txt  \t| 941224 1030     1234", column + fm.horizontalAdvance(QStringLiteral("| 941224 1030     1234"))},
  };
  for (const Case& c : cases) EXPECT_EQ(TabbedTextWidth(fm, QString::fromLatin1(c.text)), c.width) << c.text;

  // The engine measures with the view's font.
  ListBox& box = plain;
  ListBoxWidget* view = makeView(box);
  view->setFont(font);
  EXPECT_EQ(box.textExtent("readme.txt  \t| x"), column + fm.horizontalAdvance(QStringLiteral("| x")));

  fill(box, {"a.txt"});
  box.setHorizontalExtent(2000);
  QCoreApplication::processEvents();
  const int width = view->viewport()->width();
  // The scroll range is the extent less what is already visible: a viewport 298 wide would give
  // 1702.
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), 2000 - width);
  EXPECT_TRUE(view->horizontalScrollBar()->isVisible());
  EXPECT_GE(view->visualRect(view->model()->index(0, 0)).width(), 2000);
  box.setHorizontalExtent(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
}

TEST_F(ListBoxWidgetTest, EntriesAreAccessibleAndDrawnInColumns) {
  ListBox& box = sorted;
  ListBoxWidget* view = makeView(box);
  view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  const char* entries[] = {"readme.txt  \t| 941224 1030     1234", "a.exe       \t| 260101 0900   123456",
                           "averyverylongname.tar.gz\t| 251130 2359 12345678", "Makefile    \t| 260214 1200      987",
                           "src.zip     \t| 260301 0815    65536"};
  int widest = 0;
  box.beginFill();
  for (const char* e : entries) {
    box.addString(e);
    // Measured after setFont, because textExtent depends on the view's font; an earlier
    // measurement could give an extent that does not fit the drawn text.
    widest = std::max(widest, box.textExtent(e));
  }
  box.endFill();
  box.setHorizontalExtent(widest + 12 * 4);
  box.setSel(true, 1);
  box.setCurSel(1);
  view->resize(330, 140);
  QCoreApplication::processEvents();

  EXPECT_EQ(view->accessibleName(), "remote files");
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->text(QAccessible::Name), "remote files");
  ASSERT_GE(list->childCount(), 5);
  QStringList names;
  for (int i = 0; i < list->childCount(); ++i) names << list->child(i)->text(QAccessible::Name);
  // The accessible name has a blank where the entry has its tab: "a.exe" with seven blanks and a
  // tab reads as "a.exe" with eight blanks.
  EXPECT_TRUE(names.contains("a.exe        | 260101 0900   123456")) << names.join('/').toStdString();

  QDir().mkpath(QStringLiteral(FERRIX_BINARY_DIR "/screenshots"));
  // Only the writing of the file is checked; the picture is not compared with anything.
  EXPECT_TRUE(view->grab().save(QStringLiteral(FERRIX_BINARY_DIR "/screenshots/list_box_tab_stops.png")));
}

}  // namespace
