// The program's own options as the engine keeps them: the block sizes held
// between 80 and 4096, what Save writes and in which order, the list font
// choices, the custom font read back defensively and stored at once, and
// the window laid out again only when the layout settings changed.
#include "dialogs/program_options.h"

#include <gtest/gtest.h>

#include "core/config_store.h"
#include "core/session_profile.h"
#include "shell/startup.h"
#include "tests/support/engine_fixture.h"

namespace {

// Follows the program's options from the INI file into the global settings, on to the dialog's
// ProgramOptions and back again on saving. The load helper writes a file and runs the real
// settings loader with -i, so the tests start from loaded values and not from hand-set ones.
// SaveProgramOptions updates the file and the settings together, while the custom list font has
// its own functions for reading and storing. Changes to the window, such as a new font or layout,
// are counted by the fixture's fake.
class ProgramOptionsTest : public EngineTest {
 protected:
  void load(const std::string& ini) {
    writeIni(ini);
    LoadProgramSettings(CommandWords{"-i", iniPath});
  }
};

// The number is taken as signed 16 bits before the limits apply, so large entries fall to the
// lower limit: 40000 becomes 40000 - 65536 = -25536 and is raised to 80, while 32767 is still
// positive and is lowered to 4096. Entries that are no number also end at 80.
TEST(BlockSize, IsHeldBetween80And4096AsASigned16BitValue) {
  struct Case {
    const char* field;
    uint16_t saved;
  } cases[] = {
      {"5000", 4096}, {"20", 80},      {"40000", 80}, {"4096", 4096}, {"80", 80},   {"79", 80},
      {"512", 512},   {"32767", 4096}, {"32768", 80}, {"65535", 80},  {"65536", 80}, {"70000", 80},
      {"", 80},       {"abc", 80},     {"12x", 80},   {" 1024 ", 1024}, {"-100", 80},
  };
  for (const Case& c : cases) EXPECT_EQ(BlockSizeFromField(c.field), c.saved) << '"' << c.field << '"';
}

TEST(ListFont, FontSettingChoosesOneOfFive) {
  EXPECT_EQ(ListFontChoice(0), ListFontKind::SystemVariable);
  EXPECT_EQ(ListFontChoice(1), ListFontKind::SystemFixed);
  EXPECT_EQ(ListFontChoice(2), ListFontKind::AnsiVariable);
  EXPECT_EQ(ListFontChoice(3), ListFontKind::AnsiFixed);
  EXPECT_EQ(ListFontChoice(4), ListFontKind::Custom);
  // Only 4 selects the custom font. Larger values fall back to the fixed ANSI font, so a bad
  // setting still gives a usable list.
  for (uint16_t beyond : {uint16_t{5}, uint16_t{9}, uint16_t{65535}}) EXPECT_EQ(ListFontChoice(beyond), ListFontKind::AnsiFixed) << beyond;
}

TEST_F(ProgramOptionsTest, SaveWritesEverySettingInItsOrderAndTakesEffectAtOnce) {
  // FONT is already in the file, so it keeps its place and changes its value. The other keys are
  // appended, which makes their order in the file the order of writing.
  load("[_config_]\nFONT=1\n");
  ProgramOptions o = ProgramOptionsOnOpening();
  o.alternateLayout = true;
  o.verifyDeletions = false;
  o.viewer = "mousepad";
  o.mailAddress = "me@example.org";
  o.fontButton = 2;
  o.scaleFonts = true;
  o.doubleClickButton = 1;
  // Left beyond the limit on purpose: 4096 has to appear both in the file and in settings.
  o.receiveBytes = "5000";
  o.sendBytes = "1024";
  o.keepFileTimes = true;
  SaveProgramOptions(o);
  EXPECT_EQ(readFile(iniPath),
            "[_config_]\nFONT=2\nLAYOUT=1\nBONTOP=0\nLONGDIR=0\nAUTOSAVE=0\nVRFYDEL=0\nAUTOSTART=1\nVERBOSE=0\n"
            "VIEWER=mousepad\nMAILADDR=me@example.org\nSCALE=1\nDBLCLK=1\nRBP=4096\nSBP=1024\nKEEPTIME=1\n");
  EXPECT_EQ(settings.KEEPTIME, 1);
  EXPECT_EQ(settings.LAYOUT, 1);
  EXPECT_EQ(settings.VRFYDEL, 0);
  EXPECT_EQ(settings.FONT, 2);
  EXPECT_EQ(settings.DBLCLK, 1);
  EXPECT_EQ(settings.RBP, 4096);
  EXPECT_EQ(settings.VIEWER, "mousepad");
  EXPECT_EQ(mailAddress, "me@example.org");
}

TEST_F(ProgramOptionsTest, OpeningShowsTheSettingsAndNoButtonForAValueBeyondThem) {
  // FONT and DBLCLK hold values for which the dialog has no button, so opening must report none
  // checked instead of picking one.
  load("[_config_]\nFONT=7\nDBLCLK=5\nRBP=1000\nSBP=80\nLONGDIR=1\n");
  ProgramOptions o = ProgramOptionsOnOpening();
  EXPECT_EQ(o.fontButton, kNoButtonChecked);
  EXPECT_EQ(o.doubleClickButton, kNoButtonChecked);
  EXPECT_EQ(o.receiveBytes, "1000");
  EXPECT_EQ(o.sendBytes, "80");
  EXPECT_TRUE(o.showDirInfo);
  EXPECT_TRUE(o.verifyDeletions);  // the default
  // Saved as it stands: FONT keeps its value, DBLCLK with no button is 2.
  SaveProgramOptions(o);
  EXPECT_EQ(settings.FONT, 7);
  EXPECT_EQ(settings.DBLCLK, 2);
}

TEST_F(ProgramOptionsTest, LongTextsAreCutToTheirFields) {
  ProgramOptions o = ProgramOptionsOnOpening();
  o.viewer = std::string(80, 'v');
  o.mailAddress = std::string(140, 'm');
  SaveProgramOptions(o);
  EXPECT_EQ(settings.VIEWER.size(), kMaxViewerField);
  EXPECT_EQ(mailAddress.size(), kMaxMailField);
}

TEST_F(ProgramOptionsTest, TheCustomFontReadsBackDefensively) {
  const ListFontDescription defaults;
  EXPECT_EQ(ReadCustomFont(), defaults) << "no file at all";
  // The height is stored as an unsigned 16-bit number, so 65516 reads as 65516 - 65536 = -20.
  // Empty, zero or out-of-range heights and weights and unusable names each fall back to their own
  // default without spoiling the other keys. An unreadable pitch counts as 0, which is a valid
  // pitch and is kept.
  struct Case {
    const char* keys;
    ListFontDescription expected;
  } cases[] = {
      {"FHEIGHT=65516\nFWIDTH=8\nFWEIGHT=700\nFPITCH=34\nFNAME=DejaVu Sans\n", {-20, 8, 700, 34, "DejaVu Sans"}},
      {"FHEIGHT=\nFWEIGHT=\nFNAME=\n", defaults},
      {"FHEIGHT=abc\nFWIDTH=wide\nFWEIGHT=heavy\nFPITCH=x\n", {-11, 0, 400, 0, "Courier New"}},
      {"FHEIGHT=0\nFWEIGHT=0\n", defaults},
      {"FHEIGHT=99999\nFWIDTH=5000\nFWEIGHT=5000\nFPITCH=300\nFNAME=   \n", defaults},
      {"FHEIGHT=32767\n", defaults},
      {"FNAME=Bad\tFace\n", defaults},
      {"FHEIGHT=14\nFNAME=A face name longer than thirty characters\n", {14, 0, 400, 49, "A face name longer than thirty"}},
  };
  for (const Case& c : cases) {
    writeIni(std::string("[_config_]\n") + c.keys);
    EXPECT_EQ(ReadCustomFont(), c.expected) << c.keys;
  }
}

TEST_F(ProgramOptionsTest, StoringTheCustomFontWritesItsKeysAtOnceAndAppliesIt) {
  load("[_config_]\nFONT=1\nVIEWER=vi\n");
  // Storing also switches FONT to 4, the custom choice, and leaves VIEWER alone. The height -11 is
  // written as 65536 - 11 = 65525.
  StoreCustomFont({-11, 0, 700, 49, "DejaVu Sans Mono"});
  EXPECT_EQ(readFile(iniPath),
            "[_config_]\nFONT=4\nVIEWER=vi\nFHEIGHT=65525\nFWIDTH=0\nFWEIGHT=700\nFPITCH=49\nFNAME=DejaVu Sans Mono\n");
  EXPECT_EQ(settings.FONT, 4);
  EXPECT_EQ(fake.listFontChanges, 1);
  EXPECT_EQ(CustomListFont().weight, 700);
  // Read back after a restart: -11 again.
  ResetProgramOptions();
  EXPECT_EQ(CustomListFont().height, -11);
}

TEST_F(ProgramOptionsTest, LoadListFontReadsTheFileOnceThenApplies) {
  load("[_config_]\nFONT=4\nFHEIGHT=18\n");
  // Loading has already set FONT to 4. Clearing it here shows that LoadListFont reads the key from
  // the file itself.
  settings.FONT = 0;
  LoadListFont();
  EXPECT_EQ(settings.FONT, 4) << "FONT is read again at window creation";
  EXPECT_EQ(CustomListFont().height, 18);
  // Both keys change in the file, but a custom font already in memory stops the second call from
  // reading either. That call still applies the font, which makes two changes in all.
  writeIni("[_config_]\nFONT=2\nFHEIGHT=30\n");
  LoadListFont();
  EXPECT_EQ(settings.FONT, 4) << "the custom font exists already";
  EXPECT_EQ(CustomListFont().height, 18);
  EXPECT_EQ(fake.listFontChanges, 2);
}

TEST_F(ProgramOptionsTest, TheWindowIsLaidOutAgainOnlyWhenSavedWithANewLayout) {
  struct Case {
    const char* name;
    int result;
    bool changeLayout, changeButtonsOnTop, changeOther;
    int relayouts;
  } cases[] = {
      {"layout changed", 1, true, false, false, 1},
      {"buttons on top changed", 1, false, true, false, 1},
      {"something else changed", 1, false, false, true, 0},
      {"cancelled", 0, true, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from default settings, or the layout saved by the case before would make an
    // unchanged layout look new, or a changed one look old.
    ResetSettings();
    fake.relayouts = 0;
    fake.programOptionsDialog = [&c] {
      ProgramOptions o = ProgramOptionsOnOpening();
      o.alternateLayout = c.changeLayout;
      o.buttonsOnTop = c.changeButtonsOnTop;
      o.showDirInfo = c.changeOther;
      // A cancelled dialog changes only its local copy. Settings stay as they were, so a layout
      // picked before cancelling causes no new arrangement of the window.
      if (c.result == 1) SaveProgramOptions(o);
      return c.result;
    };
    EXPECT_EQ(ShowProgramOptions(), c.result);
    EXPECT_EQ(fake.relayouts, c.relayouts);
  }
}

}  // namespace
