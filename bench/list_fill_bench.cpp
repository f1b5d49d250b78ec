// What showing a big listing costs on the screen: generated Unix-style file
// entries ("name\t| info") filled into an engine ListBox through its fill
// bracket while a ListBoxWidget shows it (offscreen unless told otherwise),
// measuring the widest entries as the listing code does. Prints the fill,
// the one sort (with the model reset it ends in) and the first paint, for a
// sorted list fed in name order and shuffled, and for an unsorted list; and
// as the peer, a sorted QListWidget filled one item at a time. Then what
// selecting in the filled list costs.
//
//   list_fill_bench [ENTRIES]     (default 100000)
#include <QApplication>
#include <QFontDatabase>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ui/list_box_model.h"

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// File entries as the remote file list holds them with LONGDIR on.
std::vector<std::string> MakeEntries(long count) {
  std::vector<std::string> entries;
  entries.reserve(static_cast<size_t>(count));
  char line[192];
  for (long i = 0; i < count; ++i) {
    const char* name = i % 10 == 0 ? "my file %07ld.txt" : "f%07ld.txt";
    char padded[64];
    std::snprintf(padded, sizeof padded, name, i);
    std::snprintf(line, sizeof line, "%-12s\t| -rw-r--r-- %8ld %s %2ld 12:%02ld", padded, (i * 7919) % 99999999,
                  kMonths[i % 12], 1 + i % 28, i % 60);
    entries.emplace_back(line);
  }
  return entries;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
  double fill = 0, sort = 0, paint = 0;
};

Figures FillShown(bool sorted, const std::vector<std::string>& entries, bool selection = false) {
  ListBox box(sorted);
  ListBoxWidget view(box, QStringLiteral("remote files"));
  view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  view.resize(400, 600);
  view.show();
  QCoreApplication::processEvents();

  auto t0 = std::chrono::steady_clock::now();
  box.beginFill();
  size_t widest = 0;
  for (const std::string& e : entries) {
    box.addString(e);
    if (e.size() > widest) {
      widest = e.size();
      box.setHorizontalExtent(box.textExtent(e) + 12 * 8);
    }
  }
  auto t1 = std::chrono::steady_clock::now();
  box.endFill();
  auto t2 = std::chrono::steady_clock::now();
  QPixmap shot = view.grab();  // lays out and paints what is visible
  auto t3 = std::chrono::steady_clock::now();
  if (shot.isNull() || view.model()->rowCount() != static_cast<int>(entries.size())) std::fprintf(stderr, "bad fill\n");
  if (selection) {
    // What the user does next: select all, Ctrl-click one entry away, and
    // the engine reading the selection; then the engine selecting all.
    auto s0 = std::chrono::steady_clock::now();
    view.selectAll();
    auto s1 = std::chrono::steady_clock::now();
    view.selectionModel()->select(view.model()->index(2, 0), QItemSelectionModel::Toggle);
    auto s2 = std::chrono::steady_clock::now();
    std::vector<int> read = box.selectedItems();
    auto s3 = std::chrono::steady_clock::now();
    box.setSel(true, -1);
    view.showEngineSelection();
    auto s4 = std::chrono::steady_clock::now();
    if (box.selCount() != static_cast<int>(entries.size()) || read.size() != kMaxSelectedItems)
      std::fprintf(stderr, "bad selection\n");
    std::printf("select all %.2f ms, Ctrl-click %.2f ms, read %zu selected %.3f ms, engine selects all %.2f ms\n",
                Ms(s1 - s0), Ms(s2 - s1), read.size(), Ms(s3 - s2), Ms(s4 - s3));
  }
  return {Ms(t1 - t0), Ms(t2 - t1), Ms(t3 - t2)};
}

Figures FillPeer(const std::vector<std::string>& entries) {
  QListWidget list;
  list.setUniformItemSizes(true);
  list.setSortingEnabled(true);
  list.resize(400, 600);
  list.show();
  QCoreApplication::processEvents();
  auto t0 = std::chrono::steady_clock::now();
  for (const std::string& e : entries) list.addItem(QString::fromStdString(e));
  auto t1 = std::chrono::steady_clock::now();
  QPixmap shot = list.grab();
  auto t2 = std::chrono::steady_clock::now();
  if (shot.isNull()) std::fprintf(stderr, "bad peer\n");
  return {Ms(t1 - t0), 0, Ms(t2 - t1)};
}

void Print(const char* what, const Figures& f) {
  std::printf("%-30s fill %8.1f ms   sort %8.1f ms   first paint %6.1f ms   total %8.1f ms\n", what, f.fill, f.sort,
              f.paint, f.fill + f.sort + f.paint);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  if (count <= 0) {
    std::fprintf(stderr, "usage: list_fill_bench [ENTRIES]\n");
    return 2;
  }
  std::vector<std::string> inOrder = MakeEntries(count);
  std::stable_sort(inOrder.begin(), inOrder.end(),
                   [](const std::string& a, const std::string& b) { return CompareListEntries(a, b) < 0; });
  std::vector<std::string> shuffled = inOrder;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(20261220));

  std::printf("%ld entries, best of 3 rounds, platform %s\n", count, qPrintable(QGuiApplication::platformName()));
  auto best = [](auto run) {
    Figures b{1e12, 1e12, 1e12};
    for (int round = 0; round < 3; ++round) {
      Figures f = run();
      if (f.fill + f.sort + f.paint < b.fill + b.sort + b.paint) b = f;
    }
    return b;
  };
  Figures ordered = best([&] { return FillShown(true, inOrder); });
  Figures mixed = best([&] { return FillShown(true, shuffled); });
  Figures unsorted = best([&] { return FillShown(false, inOrder); });
  Print("sorted list, in name order", ordered);
  Print("sorted list, shuffled", mixed);
  Print("unsorted list", unsorted);
  Figures peer = FillPeer(shuffled);  // once: it is the slow one
  Print("peer: sorted QListWidget", peer);
  const double peerTotal = peer.fill + peer.paint;
  std::printf("peer / ours (shuffled): %.1f\n", peerTotal / (mixed.fill + mixed.sort + mixed.paint));
  FillShown(true, shuffled, true);
  return 0;
}
