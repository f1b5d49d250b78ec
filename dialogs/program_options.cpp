/*
 * Moves the program-wide settings between memory, the dialog's fields and the INI file, and keeps
 * the custom font of the lists. On a save, texts are cut and block sizes clamped before they go
 * into settings and under kConfigSection. The custom font sits in an optional that is filled on
 * first need, and while it is filled the font keys are not read again. StoreCustomFont replaces it
 * and ResetProgramOptions empties it.
 */
#include "dialogs/program_options.h"

#include <cctype>
#include <cstdlib>
#include <optional>

#include "core/config_store.h"
#include "platform/profile_file.h"
#include "ports/dialog_port.h"
#include "ports/pane_port.h"
#include "core/session_profile.h"
#include "core/prompts.h"

namespace {

// The custom font exists from window creation on; empty until then.
std::optional<ListFontDescription> customFont;

// Sizes beyond this many pixels are no list font anyone chose.
constexpr int kMaxFontPixels = 200;
constexpr uint16_t kMaxFontWeight = 1000;

// Ties an INI key to two member pointers, so that opening and saving walk the same table and
// cannot disagree about which flag belongs to which key.
struct FlagField {
  const char* key;
  bool ProgramOptions::*field;
  uint16_t ProgramSettings::*setting;
};
// In the order Save writes them.
constexpr FlagField kFlags[] = {
    {"LAYOUT", &ProgramOptions::alternateLayout, &ProgramSettings::LAYOUT},
    {"BONTOP", &ProgramOptions::buttonsOnTop, &ProgramSettings::BONTOP},
    {"LONGDIR", &ProgramOptions::showDirInfo, &ProgramSettings::LONGDIR},
    {"AUTOSAVE", &ProgramOptions::autoSaveHost, &ProgramSettings::AUTOSAVE},
    {"VRFYDEL", &ProgramOptions::verifyDeletions, &ProgramSettings::VRFYDEL},
    {"AUTOSTART", &ProgramOptions::autoConnect, &ProgramSettings::AUTOSTART},
    {"VERBOSE", &ProgramOptions::debugMessages, &ProgramSettings::VERBOSE},
};

// Checks nothing: the caller has to bring the value into range first.
void setAndWrite(const char* key, uint16_t ProgramSettings::*setting, uint16_t value) {
  settings.*setting = value;
  WriteIniInt(kConfigSection, key, value);
}

// Buttons count from 0, so with 3 buttons the values 0 to 2 pass and a DBLCLK of 3 gives
// kNoButtonChecked.
int buttonFor(uint16_t value, int buttons) { return value < buttons ? static_cast<int>(value) : kNoButtonChecked; }

// The result leaves as 16 unsigned bits; a caller that needs a sign has to cast it back, as
// ReadCustomFont does for FHEIGHT.
uint16_t readConfigInt(const char* key, int defaultValue) {
  return platform::GetPrivateProfileInt(kConfigSection, key, defaultValue, iniPath);
}

// An empty or all-blank name fails because nothing visible was seen. The unsigned cast lets bytes
// from 0x80 up pass; as negative chars they would count as control characters.
bool sensibleFaceName(const std::string& name) {
  bool visible = false;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
    if (c != ' ') visible = true;
  }
  return visible;
}

}  // namespace

// The result is a copy, so edits reach settings only through SaveProgramOptions. The block sizes
// become text here and are parsed back by BlockSizeFromField.
ProgramOptions ProgramOptionsOnOpening() {
  ProgramOptions o;
  for (const FlagField& f : kFlags) o.*f.field = settings.*f.setting != 0;
  o.scaleFonts = settings.SCALE != 0;
  o.viewer = settings.VIEWER;
  o.mailAddress = mailAddress;
  o.fontButton = buttonFor(settings.FONT, 5);
  o.doubleClickButton = buttonFor(settings.DBLCLK, 3);
  o.receiveBytes = std::to_string(settings.RBP);
  o.sendBytes = std::to_string(settings.SBP);
  o.keepFileTimes = settings.KEEPTIME != 0;
  return o;
}

uint16_t BlockSizeFromField(std::string_view field) {
  // A number with blanks around it is still a number; anything else is none.
  std::size_t start = field.find_first_not_of(' ');
  std::size_t end = field.find_last_not_of(' ');
  uint32_t value = 0;
  if (start != std::string_view::npos) {
    for (char c : field.substr(start, end - start + 1)) {
      // The size test comes before the next digit is added, so value never exceeds 655359 and
      // cannot overflow 32 bits.
      if (!std::isdigit(static_cast<unsigned char>(c)) || value > 0xFFFF) {
        value = 0;
        break;
      }
      value = value * 10 + static_cast<uint32_t>(c - '0');
    }
  }
  // Catches a number that grew too large on its last digit: "70000" leaves the loop as 70000,
  // becomes 0 here and ends as 80.
  if (value > 0xFFFF) value = 0;
  // From 32768 up the signed value is negative: 40000 turns into -25536, which is below the
  // minimum and gives 80.
  const auto asSigned = static_cast<int16_t>(static_cast<uint16_t>(value));
  if (asSigned > kMaxBlockSize) return kMaxBlockSize;
  if (asSigned < kMinBlockSize) return kMinBlockSize;
  return static_cast<uint16_t>(asSigned);
}

void SaveProgramOptions(const ProgramOptions& o) {
  for (const FlagField& f : kFlags) setAndWrite(f.key, f.setting, o.*f.field ? 1 : 0);

  settings.VIEWER = FitCharacters(o.viewer, kMaxViewerField);
  WriteConfigString("VIEWER", settings.VIEWER.c_str());
  // The address is held both in mailAddress and in settings.MAILADDR; the two must change
  // together, since the dialog opens with the former.
  mailAddress = FitCharacters(o.mailAddress, kMaxMailField);
  settings.MAILADDR = mailAddress;
  WriteConfigString("MAILADDR", mailAddress.c_str());

  // With none of the font buttons checked (a FONT beyond them) the setting stays.
  if (o.fontButton >= 0 && o.fontButton <= 4)
    setAndWrite("FONT", &ProgramSettings::FONT, static_cast<uint16_t>(o.fontButton));
  setAndWrite("SCALE", &ProgramSettings::SCALE, o.scaleFonts ? 1 : 0);
  // Unlike FONT, no checked button does not keep the old setting: kNoButtonChecked is saved as 2.
  const uint16_t dblclk = o.doubleClickButton == 0 ? 0 : o.doubleClickButton == 1 ? 1 : 2;
  setAndWrite("DBLCLK", &ProgramSettings::DBLCLK, dblclk);
  setAndWrite("RBP", &ProgramSettings::RBP, BlockSizeFromField(o.receiveBytes));
  setAndWrite("SBP", &ProgramSettings::SBP, BlockSizeFromField(o.sendBytes));
  setAndWrite("KEEPTIME", &ProgramSettings::KEEPTIME, o.keepFileTimes ? 1 : 0);
}

int ShowProgramOptions() {
  // Copied before the dialog runs, because a save overwrites settings and would leave nothing to
  // compare with.
  const uint16_t layout = settings.LAYOUT, buttonsOnTop = settings.BONTOP;
  const int result = dialogPort().runProgramOptions();
  if (result == 1 && (settings.LAYOUT != layout || settings.BONTOP != buttonsOnTop))
    dialogPort().relayoutMainWindow();
  return result == 1 ? 1 : 0;
}

ListFontKind ListFontChoice(uint16_t font) {
  switch (font) {
    case 0:
      return ListFontKind::SystemVariable;
    case 1:
      return ListFontKind::SystemFixed;
    case 2:
      return ListFontKind::AnsiVariable;
    case 4:
      return ListFontKind::Custom;
    default:
      return ListFontKind::AnsiFixed;
  }
}

ListFontDescription ReadCustomFont() {
  const ListFontDescription defaults;
  // Starts out with the defaults; each field is replaced only when the value read passes its test,
  // so one bad entry does not spoil the others.
  ListFontDescription f;
  // The default of -11 passes through the unsigned read as 65525, and the cast makes it -11 again.
  const auto height = static_cast<int16_t>(readConfigInt("FHEIGHT", static_cast<uint16_t>(defaults.height)));
  if (height != 0 && std::abs(height) <= kMaxFontPixels) f.height = height;
  const uint16_t width = readConfigInt("FWIDTH", defaults.width);
  if (width <= kMaxFontPixels) f.width = width;
  const uint16_t weight = readConfigInt("FWEIGHT", defaults.weight);
  if (weight != 0 && weight <= kMaxFontWeight) f.weight = weight;
  const uint16_t pitch = readConfigInt("FPITCH", defaults.pitchAndFamily);
  if (pitch <= 0xFF) f.pitchAndFamily = static_cast<uint8_t>(pitch);
  std::string name = ReadConfigString("FNAME", defaults.faceName, kMaxFaceName + 1);
  if (sensibleFaceName(name)) f.faceName = name;
  return f;
}

void EnsureListFontLoaded() {
  // Once the font is loaded, FONT in memory stays as it is and is not replaced from the file.
  if (customFont) return;
  settings.FONT = readConfigInt("FONT", 1);
  customFont = ReadCustomFont();
}

void LoadListFont() {
  EnsureListFontLoaded();
  panePort().applyListFont();
}

// The reference points into customFont: StoreCustomFont changes the object behind it and
// ResetProgramOptions destroys it, so do not keep it across either call.
const ListFontDescription& CustomListFont() {
  if (!customFont) customFont = ReadCustomFont();
  return *customFont;
}

void StoreCustomFont(const ListFontDescription& font) {
  ListFontDescription f = font;
  f.faceName = FitCharacters(f.faceName, kMaxFaceName);
  // Tested after the cut, so that the test covers the name that is really stored.
  if (!sensibleFaceName(f.faceName)) f.faceName = ListFontDescription{}.faceName;
  settings.FONT = 4;
  settings.FHEIGHT = static_cast<uint16_t>(f.height);
  settings.FWIDTH = f.width;
  settings.FWEIGHT = f.weight;
  settings.FPITCH = f.pitchAndFamily;
  settings.FNAME = f.faceName;
  WriteIniInt(kConfigSection, "FHEIGHT", settings.FHEIGHT);
  WriteIniInt(kConfigSection, "FWIDTH", settings.FWIDTH);
  WriteIniInt(kConfigSection, "FWEIGHT", settings.FWEIGHT);
  WriteIniInt(kConfigSection, "FPITCH", settings.FPITCH);
  WriteIniInt(kConfigSection, "FONT", settings.FONT);
  WriteConfigString("FNAME", settings.FNAME.c_str());
  // Has to come before applyListFont, so that CustomListFont already returns the new font when the
  // lists take it.
  customFont = f;
  panePort().applyListFont();
}

// The next EnsureListFontLoaded then reads FONT and the font keys again.
void ResetProgramOptions() { customFont.reset(); }
