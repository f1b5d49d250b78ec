// The settings of _config_ that belong to the program rather than to a
// session, as the program options dialog shows and saves them, and the list
// boxes' font: the five choices and the custom font kept in the INI file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr uint16_t kProgramOptionsHelpTopic = 266;
constexpr std::size_t kMaxViewerField = 69;
constexpr std::size_t kMaxMailField = 126;
constexpr uint16_t kMinBlockSize = 80;
constexpr uint16_t kMaxBlockSize = 4096;
constexpr int kNoButtonChecked = -1;

// One field per control of the dialog.
struct ProgramOptions {
  bool alternateLayout = false;  // 907 LAYOUT
  bool buttonsOnTop = false;     // 912 BONTOP
  bool showDirInfo = false;      // 833 LONGDIR
  bool autoSaveHost = false;     // 837 AUTOSAVE
  bool verifyDeletions = false;  // 952 VRFYDEL
  bool autoConnect = false;      // 5120 AUTOSTART
  bool debugMessages = false;    // 5110 VERBOSE
  std::string viewer;            // 3020
  std::string mailAddress;       // 5250
  int fontButton = kNoButtonChecked;         // 131..135 as 0..4
  bool scaleFonts = false;                   // 2403 SCALE
  int doubleClickButton = kNoButtonChecked;  // 125..127 as 0..2
  std::string receiveBytes;                  // 958 RBP, as typed
  std::string sendBytes;                     // 959 SBP, as typed
  bool keepFileTimes = false;                // 2404 KEEPTIME
};

// What the dialog shows when it opens: the settings in memory. A FONT or
// DBLCLK beyond its buttons checks none of them.
ProgramOptions ProgramOptionsOnOpening();
// Save: every setting takes effect at once and is written into _config_, in
// the order the dialog has always written them.
void SaveProgramOptions(const ProgramOptions& options);
// A block size field: read as an unsigned 16-bit number (0 when it holds no
// number), then kept from 80 to 4096 as a signed 16-bit value, so 5000 gives
// 4096 and both 20 and 40000 give 80.
uint16_t BlockSizeFromField(std::string_view field);

// Opens the program options (from the options menu). When saved with LAYOUT
// or BONTOP changed, the main window is laid out again at once. Returns 1
// when saved, 0 when cancelled.
int ShowProgramOptions();

// The list boxes' fonts by FONT; 3 and any value not listed is the fixed ANSI one.
enum class ListFontKind { SystemVariable, SystemFixed, AnsiVariable, AnsiFixed, Custom };
ListFontKind ListFontChoice(uint16_t font);

// The custom list font's description, as the INI file keeps it.
struct ListFontDescription {
  int16_t height = -11;          // FHEIGHT: negative is the character height in pixels
  uint16_t width = 0;            // FWIDTH: average width, 0 for the face's own
  uint16_t weight = 400;         // FWEIGHT: 400 normal, 700 bold
  uint8_t pitchAndFamily = 49;   // FPITCH: low bits pitch (1 fixed, 2 variable), high nibble family
  std::string faceName = "Courier New";  // FNAME, at most 30 characters
  bool operator==(const ListFontDescription&) const = default;
};
constexpr std::size_t kMaxFaceName = 30;
constexpr uint8_t kFixedPitch = 1;
constexpr uint8_t kVariablePitch = 2;
constexpr uint8_t kPitchMask = 0x0F;

// Reads the five font keys; an entry that is missing, empty or makes no
// sense as a font (a zero or absurd size, a weight beyond 1000, a face name
// with control characters) gives that field's default.
ListFontDescription ReadCustomFont();
// At window creation: unless the custom font exists already, FONT read again
// and the custom font read from the INI file. Then the lists take their font.
void LoadListFont();
// The first half of LoadListFont alone, for the window's side of applying it.
void EnsureListFontLoaded();
// The custom font the lists use with FONT 4 (read first when not yet read).
const ListFontDescription& CustomListFont();
// After the font dialog (chosen or cancelled alike): FONT becomes 4, the
// font keys and FONT are written, and the lists and mask fields take the font.
void StoreCustomFont(const ListFontDescription& font);

void ResetProgramOptions();
