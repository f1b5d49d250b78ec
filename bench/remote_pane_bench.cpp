// What showing a large remote listing costs beyond parsing it: a generated
// Unix listing of 100,000 entries is parsed into the remote pane's lists with
// no view attached (the parse alone), and then again with the main window's
// list views attached and the window painted once (the parse, the fill, the
// one sort and the first paint together). Prints both, best of the rounds,
// and their ratio.
//
//   remote_pane_bench [LINES]     (default 100000)
#include <QApplication>
#include <QPixmap>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bench/generated_listing.h"
#include "core/config_store.h"
#include "ftp/server_types.h"
#include "listing/file_pane.h"
#include "listing/listing_parser.h"
#include "ports/null_ports.h"
#include "core/session_profile.h"
#include "shell/startup.h"
#include "ui/dialog_helpers.h"
#include "ui/main_window.h"

namespace {

constexpr int kRounds = 5;

double Millis(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const long lines = argc > 1 ? std::atol(argv[1]) : 100000;
  char path[] = "/tmp/remote-pane-bench-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || (close(fd), !WriteListing(path, lines))) {
    std::fprintf(stderr, "remote_pane_bench: cannot write %s\n", path);
    return 1;
  }
  ResetSettings();
  currentProfile.hostType = kHostUnix;
  QSize base = DialogBaseUnits();
  SetDialogBaseUnits(static_cast<uint16_t>(base.width()), static_cast<uint16_t>(base.height()));

  double parseOnly = 1e9, shown = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    {
      // No window: the lists are the engine's alone.
      auto t0 = std::chrono::steady_clock::now();
      ParseListing(path);
      parseOnly = std::min(parseOnly, Millis(std::chrono::steady_clock::now() - t0));
    }
    {
      MainWindow window;
      InstallPanePort(&window);
      window.resize(800, 600);
      window.show();
      QApplication::processEvents();
      auto t0 = std::chrono::steady_clock::now();
      ParseListing(path);
      QPixmap painted = window.grab();  // the first paint of the filled lists
      shown = std::min(shown, Millis(std::chrono::steady_clock::now() - t0));
      InstallPanePort(nullptr);
      if (painted.isNull()) return 1;
    }
  }
  std::remove(path);
  std::printf("%ld Unix entries, best of %d rounds\n", lines, kRounds);
  std::printf("  parse alone (no view)                      %8.1f ms\n", parseOnly);
  std::printf("  parse + fill + sort + first paint (window) %8.1f ms\n", shown);
  std::printf("  ratio                                      %8.2f  (goal <= 3)\n", shown / parseOnly);
  std::printf("  remote entries shown: %d directories, %d files\n", remotePane.dirList.count(),
              remotePane.fileList.count());
  return 0;
}
