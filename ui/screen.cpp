/*
 * Hands callers the installed screen, which is not owned here, or a silent default.
 */
#include "ui/screen.h"

namespace {
Screen* installed = nullptr;
}

void InstallScreen(Screen* s) { installed = s; }

Screen& screen() {
  static Screen silent;
  return installed ? *installed : silent;
}
