// How much parsing adds to reading: a generated Unix listing is read by a
// loop that only reads its lines, and parsed with the UNIX (standard) rule
// into the engine's memory list boxes (directories sorted, files in listing
// order), in the same run; and the same directory as an MLSD listing, read by
// its facts. Prints the best times and their ratios, and for MLSD the
// median of each round's ratio, which a busy machine disturbs less.
//
//   listing_bench [LINES] [ROUNDS]     (default 1000000 lines, 5 rounds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/config_store.h"
#include "ftp/server_types.h"
#include "listing/file_pane.h"
#include "listing/listing_line_reader.h"
#include "listing/listing_parser.h"
#include "listing/listing_state.h"
#include "core/session_profile.h"
#include "bench/generated_listing.h"

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Counts the lines that are not empty, or returns -1 when the file cannot be opened. It does
// nothing else with a line, so its time is the floor the parse times are divided by.
long ReadOnly(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return -1;
  ListingLineReader reader(f);
  char line[kListingLineSize];
  std::size_t length;
  long count = 0;
  while (reader.next(line, length)) count += length > 0;
  std::fclose(f);
  return count;
}

// Takes its own copy, because sorting would reorder the caller's rounds. An even count averages
// the middle two: 1, 2, 3, 10 gives 2.5. The list must not be empty; main ensures that by refusing
// fewer than one round.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  long lines = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  const long rounds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 5;
  // Text that is not a number converts to 0 and so ends here as well.
  if (lines <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: listing_bench [LINES] [ROUNDS]\n");
    return 2;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/ferrix-listing-bench-XXXXXX";
  // Copied before mkstemp runs, since mkstemp overwrites the X's in place and each file needs an
  // untouched template.
  std::string machinePath = path;
  int fd = mkstemp(path.data());
  int machineFd = mkstemp(machinePath.data());
  // The descriptors are closed only once both are known to be valid; the writers then reopen the
  // files by path.
  if (fd < 0 || machineFd < 0 || (close(fd), close(machineFd), !WriteListing(path, lines)) ||
      !WriteMachineListing(machinePath, lines)) {
    std::fprintf(stderr, "listing_bench: cannot write %s\n", path.c_str());
    return 1;
  }

  ResetSettings();
  currentProfile.hostType = kHostUnix;
  ListBox& dirs = remotePane.dirList;
  ListBox& files = remotePane.fileList;

  ReadOnly(path);  // into the page cache
  ReadOnly(machinePath);
  // Starting values far above a real time, so the first round replaces them.
  double bestRead = 1e9, bestParse = 1e9, bestLong = 1e9, bestMachine = 1e9, bestMachineLong = 1e9;
  int listDirs = 0, listFiles = 0, machineDirs = 0, machineFiles = 0;
  long readCount = 0;
  std::vector<double> machineRatios, machineLongRatios;
  for (long round = 0; round < rounds; ++round) {
    // Each time stamp ends one measurement and starts the next. Whatever stands between two of
    // them is counted in, so keep the bookkeeping there cheap.
    auto t0 = std::chrono::steady_clock::now();
    readCount = ReadOnly(path);
    auto t1 = std::chrono::steady_clock::now();
    settings.LONGDIR = 0;
    ParseListing(path.c_str());
    auto t2 = std::chrono::steady_clock::now();
    settings.LONGDIR = 1;
    ParseListing(path.c_str());
    auto t3 = std::chrono::steady_clock::now();
    bestRead = std::min(bestRead, Seconds(t1 - t0));
    bestParse = std::min(bestParse, Seconds(t2 - t1));
    bestLong = std::min(bestLong, Seconds(t3 - t2));
    // Read before the MLSD parse, which puts its entries into the same two lists.
    listDirs = dirs.count();
    listFiles = files.count();
    // The LIST half left this at 1; each MLSD parse must run with the same LONGDIR as the LIST
    // parse it is divided by.
    settings.LONGDIR = 0;
    ParseMachineListing(machinePath.c_str());
    auto t4 = std::chrono::steady_clock::now();
    machineDirs = dirs.count();
    machineFiles = files.count();
    settings.LONGDIR = 1;
    ParseMachineListing(machinePath.c_str());
    auto t5 = std::chrono::steady_clock::now();
    bestMachine = std::min(bestMachine, Seconds(t4 - t3));
    bestMachineLong = std::min(bestMachineLong, Seconds(t5 - t4));
    // Both times come from the same round, so a slowdown that hits both cancels out: 150 ms over
    // 200 ms and 225 ms over 300 ms both give 0.75.
    machineRatios.push_back(Seconds(t4 - t3) / Seconds(t2 - t1));
    machineLongRatios.push_back(Seconds(t5 - t4) / Seconds(t3 - t2));
  }
  std::remove(path.c_str());
  std::remove(machinePath.c_str());

  std::printf("lines read            %ld\n", readCount);
  std::printf("entries               %d directories, %d files\n", listDirs, listFiles);
  std::printf("reading loop          %.1f ms\n", bestRead * 1000);
  std::printf("parse, LONGDIR 0      %.1f ms  ratio %.2f\n", bestParse * 1000, bestParse / bestRead);
  std::printf("parse, LONGDIR 1      %.1f ms  ratio %.2f\n", bestLong * 1000, bestLong / bestRead);
  std::printf("MLSD entries          %d directories, %d files\n", machineDirs, machineFiles);
  // The two ratios can differ, as the best times may come from different rounds. With LIST at 100
  // and 120 ms and MLSD at 90 and 60 ms, the bests give 0.60, the median of 0.90 and 0.50 gives
  // 0.70.
  std::printf("MLSD, LONGDIR 0       %.1f ms  of the LIST parse %.2f, median of the rounds %.2f  (goal <= 1.0)\n",
              bestMachine * 1000, bestMachine / bestParse, Median(machineRatios));
  std::printf("MLSD, LONGDIR 1       %.1f ms  of the LIST parse %.2f, median of the rounds %.2f  (goal <= 1.0)\n",
              bestMachineLong * 1000, bestMachineLong / bestLong, Median(machineLongRatios));
  std::printf("best of %ld rounds; lists: the remote pane's (directories sorted, files unsorted)\n", rounds);
  return 0;
}
