// The options menu and what hangs from it besides the two options dialogs:
// the current directories saved into the session profile, the main window's
// placement saved for the next start, the extension list that automatic mode
// sends as ASCII, and the associations dialog (core/associations.h keeps
// the associations themselves).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/associations.h"

constexpr uint16_t kOptionsMenuHelpTopic = 260;
constexpr uint16_t kExtensionsHelpTopic = 265;
// Characters the dialogs' fields take.
constexpr std::size_t kMaxExtensionField = 9;
constexpr std::size_t kMaxLocalDirName = 143;

// Runs the options menu; afterwards the lists take the list font and the
// mode buttons show the transfer mode again. Returns 1.
int ShowOptionsMenu();

// "Sa&ve Dir Name": only while connected, the remote and the local current
// directory written as DIR and LOCDIR into the session profile's section.
bool CanSaveDirNames();
void SaveDirNames();
// "Save &Win Loc": a maximised window writes MAXIMIZE=1 only; otherwise
// MAXIMIZE goes and LOC is written as "left,top,width,height".
void SaveWindowPlacement(bool maximized, int left, int top, int width, int height);

// The extensions dialog's list: the index of the first entry that begins with
// the text (case ignored), -1 when none does or the text is empty.
int FindExtensionPrefix(const std::vector<std::string>& entries, std::string_view text);
// "&Add": a text of 2 or more characters that no entry begins with.
bool CanAddExtension(const std::vector<std::string>& entries, std::string_view text);

