// A generated Unix listing for the benchmarks, as vsftpd lists a large
// directory.
#pragma once

#include <cstdio>
#include <string>

// Indexed with i % 12, so entry 0 falls in Jan and entry 11 in Dec.
inline const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// As vsftpd lists: one directory in 100 lines, one link in 97, one name with blanks in 10.
inline bool WriteListing(const std::string& path, long lines) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  for (long i = 0; i < lines; ++i) {
    const char* month = kMonths[i % 12];
    // Stays within 1 to 28, so the date exists in every month, February included.
    int day = 1 + static_cast<int>(i % 28);
    // The order of the tests settles overlaps: entry 9700 divides by both 100 and 97 and becomes a
    // directory, and 970 becomes a link, not a name with blanks.
    if (i % 100 == 0)
      std::fprintf(f, "drwxr-xr-x    2 1001     1001         4096 %s %2d 01:04 dir%07ld\r\n", month, day, i);
    else if (i % 97 == 0)
      std::fprintf(f, "lrwxrwxrwx    1 1001     1001           14 %s %2d  2023 link%07ld -> file%07ld\r\n", month,
                   day, i, i - 1);
    else if (i % 10 == 0)
      std::fprintf(f, "-rw-r--r--    1 1001     1001     %8ld %s %2d 12:%02ld my file %07ld.txt\r\n",
                   (i * 7919) % 99999999, month, day, i % 60, i);
    else
      std::fprintf(f, "-rw-r--r--    1 1001     1001     %8ld %s %2d 12:%02ld f%07ld.txt\r\n", (i * 7919) % 99999999,
                   month, day, i % 60, i);
  }
  // The last buffered lines are only written out here, so a failure to write them has to count as
  // a failed listing.
  return std::fclose(f) == 0;
}


// The same directory as an MLSD listing, as pyftpdlib sends one.
inline bool WriteMachineListing(const std::string& path, long lines) {
  // Entry i must keep the kind, name, size, month and day it has in WriteListing, or the two
  // parses no longer compare like with like. Entry 130 is "my file 0000130.txt" of 1029470 bytes,
  // dated the 19th of November, in both.
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  for (long i = 0; i < lines; ++i) {
    int month = 1 + static_cast<int>(i % 12);
    int day = 1 + static_cast<int>(i % 28);
    if (i % 100 == 0)
      std::fprintf(f, "type=dir;perm=elcmp;modify=2026%02d%02d010400;unique=801g%lx; dir%07ld\r\n", month, day, i, i);
    else if (i % 97 == 0)
      std::fprintf(f, "type=OS.unix=slink:file%07ld;size=14;modify=2023%02d%02d000000; link%07ld\r\n", i - 1, month, day, i);
    else if (i % 10 == 0)
      std::fprintf(f, "type=file;size=%ld;perm=r;modify=2026%02d%02d12%02ld00;unique=801g%lx; my file %07ld.txt\r\n",
                   (i * 7919) % 99999999, month, day, i % 60, i, i);
    else
      std::fprintf(f, "type=file;size=%ld;perm=r;modify=2026%02d%02d12%02ld00;unique=801g%lx; f%07ld.txt\r\n",
                   (i * 7919) % 99999999, month, day, i % 60, i, i);
  }
  return std::fclose(f) == 0;
}
