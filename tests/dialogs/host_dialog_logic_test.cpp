// The profile dialogs' decisions: what opening shows for a given INI file,
// what each command leaves in editProfile and in the file, the advanced
// dialog's limits and its FIREWALL section, and names the file cannot hold.
#include "dialogs/host_dialog_logic.h"

#include <gtest/gtest.h>

#include "core/config_store.h"
#include "ftp/logon.h"
#include "platform/profile_file.h"
#include "ports/commands.h"
#include "shell/command_table.h"
#include "tests/support/engine_fixture.h"

namespace {

// Drives the profile and advanced dialogs' functions on plain view structs, without a window, and
// looks at what a command leaves in the view, in the global editProfile and in the INI file. Most
// host tests write an INI text, name a current profile and open the view, then change view fields
// as a user would and run one command. Keys are read back through the platform's reader with
// "(none)" as the default, so a missing key differs from an empty one. Questions and message boxes
// go to the fixture's fake, whose answers must be queued before the call that asks.
std::string ini(const char* section, const char* key) {
  return platform::GetPrivateProfileString(section, key, "(none)", 200, iniPath);
}

// srv fills nearly every field of the dialog and uses a named user; other has only a host and the
// anonymous user, which takes the mail address path. The stored PWD is the file's form of the
// password that the opening test expects as abc. Tests that count sections rely on there being
// exactly three here.
const char* const kTwoProfiles =
    "[_config_]\nAUTOSAVE=1\n"
    "[srv]\nHOST=ftp.example.org\nUID=ftpuser\nPWD=616365\nTYPE=6010\nDIR=/pub\nLOCDIR=/tmp\nACT=acct\n"
    "[other]\nHOST=other.example.org\nUID=anonymous\n";

}  // namespace

class HostDialogLogicTest : public EngineTest {
 protected:
  // Puts the dialog into a known state. The file must be written first, since opening reads the
  // profile's section from it. AUTOSAVE is copied into settings by hand because the program's
  // startup, which would load it, does not run here; without the key it becomes 0.
  HostDialogView opened(const std::string& iniText, const char* current) {
    writeIni(iniText);
    settings.AUTOSAVE = platform::GetPrivateProfileInt("_config_", "AUTOSAVE", 0, iniPath);
    currentProfile.profileName = current;
    HostDialogView v;
    OpenHostDialog(v);
    return v;
  }
};

// The two hidden sections are matched without regard to case, while FIREWALL is listed although it
// cannot be saved as a profile. Sorting ignores case too: byte order would put alpha after Zeta. A
// missing file gives an empty list, not an error.
TEST_F(HostDialogLogicTest, ListsEverySectionButConfigAndTheCertificatesSorted) {
  writeIni("[_CONFIG_]\nX=1\n[Zeta]\n[alpha]\n[FIREWALL]\nHOST=fw\n[_Certificates_]\nh:21=AB\n[Beta]\n");
  EXPECT_EQ(ListProfiles(), (std::vector<std::string>{"alpha", "Beta", "FIREWALL", "Zeta"}));
  std::remove(iniPath.c_str());
  EXPECT_TRUE(ListProfiles().empty());
}

// Opening fills two places from the section, the view for the window and editProfile for the later
// commands, so the last check looks at the global as well.
TEST_F(HostDialogLogicTest, OpeningShowsTheCurrentProfileFromItsSection) {
  HostDialogView v = opened(kTwoProfiles, "srv");
  EXPECT_EQ(v.profiles, (std::vector<std::string>{"other", "srv"}));
  EXPECT_EQ(v.name, "srv");
  EXPECT_EQ(v.host, "ftp.example.org");
  EXPECT_EQ(v.hostType, 6010);
  EXPECT_EQ(v.user, "ftpuser");
  EXPECT_EQ(v.password, "abc");
  EXPECT_TRUE(v.passwordMasked);
  EXPECT_FALSE(v.anonymous);
  EXPECT_TRUE(v.savePassword);
  EXPECT_EQ(v.account, "acct");
  EXPECT_EQ(v.remoteDir, "/pub");
  EXPECT_EQ(v.localDir, "/tmp");
  EXPECT_TRUE(v.autoSave);
  EXPECT_EQ(editProfile.host, "ftp.example.org");
}

TEST_F(HostDialogLogicTest, AnAnonymousProfileShowsTheMailAddressUnmasked) {
  // The answer is queued before opening because the question is asked while the dialog opens, as
  // soon as the user turns out to be anonymous and no address is known.
  fake.answers = {std::string("me@example.org")};
  HostDialogView v = opened(kTwoProfiles, "other");
  EXPECT_TRUE(v.anonymous);
  EXPECT_FALSE(v.passwordMasked);
  EXPECT_EQ(v.password, "me@example.org");
  ASSERT_EQ(fake.prompts.size(), 1u);
  EXPECT_EQ(fake.prompts[0].question, "Enter your e-mail address:");
}

// OK has two effects with different conditions: the edits go to editProfile in every case here,
// but to the file only when the view's autoSave is set. An empty name is replaced by the host, so
// the third field gives the section where the result is expected.
TEST_F(HostDialogLogicTest, OkSavesOnlyWithAutoSaveAndUnderTheHostWhenUnnamed) {
  struct Case {
    const char* name;
    bool autoSave;
    const char* savedAs;  // nullptr: the file stays as it was
    // Cases that leave this out get the plain host. The last case sets a bracketed IPv6 address:
    // the HOST value keeps its brackets, while the section made from it is 2001:db8::7 without
    // them.
    const char* host = "new.example.org";
  } cases[] = {
      {"srv", true, "srv"},
      {"", true, "new.example.org"},
      {"srv", false, nullptr},
      {"", true, "2001:db8::7", "[2001:db8::7]"},  // a section name holds no "]"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.autoSave ? " autosave" : ""));
    HostDialogView v = opened(kTwoProfiles, "srv");
    // Taken after opening and before OK, so the comparison covers just what OK does to the file.
    std::string before = readFile(iniPath);
    v.name = c.name;
    v.host = c.host;
    v.autoSave = c.autoSave;
    v.hostType = 0;  // nothing selected
    ASSERT_EQ(HostDialogOk(v), 1);
    EXPECT_EQ(editProfile.host, c.host);
    // With no host type selected the view holds 0, which OK turns into the default 6000.
    EXPECT_EQ(editProfile.hostType, 6000);
    EXPECT_EQ(settings.AUTOSAVE, c.autoSave ? 1 : 0);
    if (!c.savedAs) {
      EXPECT_EQ(readFile(iniPath), before);
      continue;
    }
    EXPECT_EQ(editProfile.profileName, c.savedAs);
    EXPECT_EQ(ini(c.savedAs, "HOST"), c.host);
    EXPECT_EQ(ini(c.savedAs, "PWD"), "616365");
    // For srv this shows a removal: the section held TYPE=6010 before, and a profile with the
    // default type has no TYPE key afterwards.
    EXPECT_EQ(ini(c.savedAs, "TYPE"), "(none)");
    // AUTOSAVE lives in memory only.
    EXPECT_EQ(ini("_config_", "AUTOSAVE"), "1");
  }
}

// Saving adds the name to the view's list in sorted place as well as writing the section, so the
// list needs no reopening.
TEST_F(HostDialogLogicTest, SaveWritesAndListsANewNameOnce) {
  HostDialogView v = opened(kTwoProfiles, "srv");
  v.name = "Mirror";
  v.host = "mirror.example.org";
  v.savePassword = false;
  ASSERT_EQ(HostDialogSave(v), 1);
  EXPECT_EQ(v.profiles, (std::vector<std::string>{"Mirror", "other", "srv"}));
  EXPECT_EQ(ini("Mirror", "HOST"), "mirror.example.org");
  // With savePassword off the password must not reach the file, although the view still holds it
  // from srv.
  EXPECT_EQ(ini("Mirror", "PWD"), "(none)");
  v.name = "MIRROR";  // the list and the file ignore case
  ASSERT_EQ(HostDialogSave(v), 1);
  EXPECT_EQ(v.profiles.size(), 3u);
  // The sections are _config_, srv, other and Mirror. A fifth would mean that MIRROR had been
  // written beside Mirror.
  EXPECT_EQ(platform::GetProfileSectionNames(iniPath).size(), 4u);
}

TEST_F(HostDialogLogicTest, CancelThrowsTheEditsAway) {
  HostDialogView v = opened(kTwoProfiles, "srv");
  // This host is set in memory and is not in the file, so finding it after Cancel proves that
  // editProfile is restored from currentProfile and not read again from the INI file.
  currentProfile.host = "session.example.org";
  HostDialogNameChosen(v, "other");
  EXPECT_EQ(editProfile.profileName, "other");
  HostDialogCancel();
  EXPECT_EQ(editProfile.profileName, "srv");
  EXPECT_EQ(editProfile.host, "session.example.org");
}

// Deleting must keep three things in step: the file's sections, the view's list and the profile
// now loaded. The selected index refers to the list after the removal. Removing b at index 1 moves
// c to index 1, so c is shown; removing c at index 2 leaves nothing at that index, so the
// selection goes back to 0.
TEST_F(HostDialogLogicTest, DeleteRemovesTheSectionAndSelectsWhatIsLeft) {
  struct Case {
    const char* name;
    std::vector<std::string> left;
    int selected;
    const char* shown;
  } cases[] = {
      {"b", {"a", "c"}, 1, "c"},        // the entry now at that place
      {"C", {"a", "b"}, 0, "a"},        // the last one: the first
      {"zz", {"a", "b", "c"}, 0, "a"},  // not listed: the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostDialogView v = opened("[a]\nHOST=ha\n[b]\nHOST=hb\n[c]\nHOST=hc\n", "a");
    // The name is replaced after opening, so the command has to act on the view's name and not on
    // profile a, which is still loaded. The name C also has to find [c] despite its case.
    v.name = c.name;
    HostDialogDelete(v);
    EXPECT_EQ(v.profiles, c.left);
    EXPECT_EQ(v.selected, c.selected);
    EXPECT_EQ(v.name, c.shown);
    // Each section's host is h followed by its name, so this shows that the newly selected profile
    // was really loaded and not just its name displayed.
    EXPECT_EQ(v.host, std::string("h") + c.shown);
    EXPECT_EQ(editProfile.profileName, c.shown);
    EXPECT_EQ(ListProfiles(), c.left);
  }
  // With the last profile gone there is nothing to select, which is index -1 and an empty name.
  // The settings section does not count as a profile and must survive.
  HostDialogView v = opened("[only]\nHOST=h1\n[_config_]\nAUTOSAVE=1\n", "only");
  HostDialogDelete(v);
  EXPECT_TRUE(v.profiles.empty());
  EXPECT_EQ(v.selected, -1);
  EXPECT_EQ(v.name, "");
  EXPECT_EQ(ini("_config_", "AUTOSAVE"), "1");
}

TEST_F(HostDialogLogicTest, NewShowsDefaultsForAnEmptyName) {
  HostDialogView v = opened(kTwoProfiles, "srv");
  // The dialog does not show retries, so a value left here would slip unseen into the new profile.
  // It must fall back to 0 together with the visible fields.
  editProfile.retries = 5;
  HostDialogNew(v);
  EXPECT_EQ(v.name, "");
  EXPECT_EQ(v.host, "");
  EXPECT_EQ(v.user, "");
  EXPECT_EQ(v.password, "");
  EXPECT_EQ(v.hostType, 6000);
  EXPECT_EQ(editProfile.retries, 0);
}

TEST_F(HostDialogLogicTest, ANameLoadsAsSoonAsItMatchesASectionWithAHost) {
  HostDialogView v = opened(kTwoProfiles + std::string("[nohost]\nUID=x\n"), "srv");
  v.host = "typed.example.org";
  // The function runs while a name is still being typed. The first two match no section and nohost
  // has a section without HOST, so none of them may overwrite the host already typed, though the
  // view's name follows the text.
  for (const char* partial : {"o", "ot", "nohost"}) {
    HostDialogNameChosen(v, partial);
    EXPECT_EQ(v.host, "typed.example.org") << partial;
    EXPECT_EQ(v.name, partial);
  }
  fake.answers = {std::string("me@example.org")};
  // Loading this profile asks for the mail address, hence the queued answer. The section is found
  // despite its case, and editProfile keeps the name as it was typed, not as the file spells it.
  HostDialogNameChosen(v, "OTHER");
  EXPECT_EQ(v.host, "other.example.org");
  EXPECT_TRUE(v.anonymous);
  EXPECT_EQ(editProfile.profileName, "OTHER");
}

TEST_F(HostDialogLogicTest, TheAnonymousCheckBox) {
  HostDialogView v = opened(kTwoProfiles, "srv");
  fake.answers = {std::nullopt};  // a cancelled question leaves the address empty
  HostDialogAnonymous(v, true);
  EXPECT_EQ(v.user, "anonymous");
  EXPECT_EQ(v.password, "");
  // With the global address filled in, ticking the box takes the password from it.
  mailAddress = "me@example.org";
  HostDialogAnonymous(v, true);
  EXPECT_EQ(v.password, "me@example.org");
  // srv came with the account acct. Ticking the box has to clear it in the view and in editProfile
  // alike, or a later save or logon could still use it.
  EXPECT_EQ(v.account, "");
  EXPECT_EQ(editProfile.account, "");
  EXPECT_FALSE(v.passwordMasked);
  // Unticking restores the masking but leaves the user name alone, so anonymous stays in the field
  // until the user changes it.
  HostDialogAnonymous(v, false);
  EXPECT_TRUE(v.passwordMasked);
  EXPECT_EQ(v.user, "anonymous");
  EXPECT_FALSE(v.anonymous);
}

TEST_F(HostDialogLogicTest, NamesTheFileCannotHoldAreRefusedAndChangeNothing) {
  // The program's own sections, spelled as the INI reader still finds them.
  const char* names[] = {"a]b", "a\nb", "a\r", "_CONFIG_", "FIREWALL", "firewall", "Extensions", "_certificates_",
                         "Ferrix", "\tFireWall "};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // The extra section [a] is what "a]b" or "a\nb" would reach if the name were cut short instead
    // of refused. An unchanged file shows that neither saving nor deleting does so.
    HostDialogView v = opened(kTwoProfiles + std::string("[a]\nHOST=ha\n"), "srv");
    std::string before = readFile(iniPath);
    SessionProfile editBefore = editProfile;
    // Cleared for each name, so that the count of three below means one message each from Save, OK
    // and Delete.
    fake.boxes.clear();
    v.name = name;
    EXPECT_EQ(HostDialogSave(v), 0);
    EXPECT_EQ(HostDialogOk(v), 0);
    HostDialogDelete(v);
    EXPECT_EQ(readFile(iniPath), before);
    EXPECT_EQ(editProfile.profileName, editBefore.profileName);
    ASSERT_EQ(fake.boxes.size(), 3u);
    EXPECT_EQ(fake.boxes[0].caption, "Ferrix Setup");
  }
}

TEST_F(HostDialogLogicTest, BlanksAroundANameAndLineBreaksInFieldsAreCleaned) {
  HostDialogView v = opened(kTwoProfiles, "srv");
  // The name is trimmed at both ends before it is looked up, so this saves over srv and the list
  // stays at two. Fields with a line break keep just the part before it: the text after it is
  // dropped, not joined on, and so cannot become a section or a key of its own.
  v.name = "  srv\t";
  v.host = "h.example.org\n[evil]";
  v.remoteDir = "/pub\r\nX=1";
  ASSERT_EQ(HostDialogSave(v), 1);
  EXPECT_EQ(v.name, "srv");
  EXPECT_EQ(v.profiles.size(), 2u);
  EXPECT_EQ(ListProfiles(), (std::vector<std::string>{"other", "srv"}));
  EXPECT_EQ(ini("srv", "HOST"), "h.example.org");
  EXPECT_EQ(ini("srv", "DIR"), "/pub");
  EXPECT_EQ(ini("srv", "X"), "(none)");

  // A field is cut to what it holds, never inside a character.
  std::string accents;
  for (int i = 0; i < 45; ++i) accents += "\xC3\xA9";  // 90 bytes of "é"
  v.name = accents;
  v.host = accents;
  ASSERT_EQ(HostDialogSave(v), 1);
  // The 90 bytes are cut to 78, which is 39 whole two-byte characters. The section is written
  // under the shortened name as well, so it can be found again by editProfile.profileName.
  EXPECT_EQ(editProfile.host, accents.substr(0, 78));
  EXPECT_EQ(editProfile.profileName, accents.substr(0, 78));
  EXPECT_EQ(ini(editProfile.profileName.c_str(), "HOST"), accents.substr(0, 78));
}

// Blanks around the number are allowed, but the rest must be digits and fit 16 bits. Anything else
// gives 0, not a partial or clamped value: 12a is not 12 and 65536 is not 65535. Callers therefore
// cannot tell a typed 0 from a bad entry.
TEST(ReadUnsignedField, AsADialogFieldReadsIt) {
  struct Case {
    const char* text;
    unsigned value;
  } cases[] = {{"21", 21}, {" 1080 ", 1080}, {"", 0}, {"12a", 0}, {"-5", 0}, {"65535", 65535}, {"65536", 0}};
  for (const Case& c : cases) EXPECT_EQ(ReadUnsignedField(c.text), c.value) << c.text;
}

class AdvancedDialogLogicTest : public EngineTest {};

TEST_F(AdvancedDialogLogicTest, OpeningShowsTheProfileAndTheFirewallSection) {
  writeIni("[FIREWALL]\nHOST=fw.example.org\nUID=fwuser\nPWD=616365\nPORT=1080\nFIRETYPE=2\n");
  editProfile.retries = 3;
  // A port this low is not accepted, but the view is filled with it before the profile is
  // corrected, so the field shows 5 while editProfile already holds 21.
  editProfile.port = 5;
  editProfile.initCommand = "SITE IDLE 60";
  editProfile.passive = 1;
  AdvancedDialogView v;
  OpenAdvancedDialog(v);
  EXPECT_EQ(v.retries, "3");
  EXPECT_EQ(v.timeout, "65");
  EXPECT_EQ(v.port, "5");
  EXPECT_EQ(editProfile.port, 21);
  EXPECT_EQ(v.initCommand, "SITE IDLE 60");
  EXPECT_TRUE(v.passive);
  EXPECT_FALSE(v.useFirewall);
  EXPECT_EQ(v.firewallHost, "fw.example.org");
  EXPECT_EQ(v.firewallUser, "fwuser");
  EXPECT_EQ(v.firewallPassword, "abc");
  EXPECT_TRUE(v.savePassword);
  EXPECT_EQ(v.firewallPort, "1080");
  EXPECT_EQ(v.fireType, 2);

  // Without HOST the section's user is not taken over, and a FIRETYPE that matches no button gives
  // -1, which leaves the buttons unchecked.
  writeIni("[FIREWALL]\nUID=ignored\nFIRETYPE=7\n");
  // The credentials are global, so the ones loaded above must go before the second opening can
  // show empty fields.
  firewall = FirewallCredentials{};
  AdvancedDialogView empty;
  OpenAdvancedDialog(empty);
  EXPECT_EQ(empty.firewallUser, "");
  EXPECT_EQ(empty.firewallPort, "");
  EXPECT_FALSE(empty.savePassword);
  EXPECT_EQ(empty.fireType, -1);
  std::remove(iniPath.c_str());
  OpenAdvancedDialog(empty);
  // With no file at all the type is the default 1, unlike the unknown type before, which gave -1.
  EXPECT_EQ(empty.fireType, 1);
}

// Values out of range are corrected silently and OK still returns 1. Retries are capped, 50 to 20,
// while a timeout of 0 or an unreadable one becomes 65. Port 5 becomes 21, but 10 is still
// accepted.
TEST_F(AdvancedDialogLogicTest, OkLimitsTheNumbers) {
  struct Case {
    const char *retries, *timeout, *port;
    uint16_t wantRetries, wantTimeout, wantPort;
  } cases[] = {
      {"50", "0", "5", 20, 65, 21},
      {"3", "30", "2121", 3, 30, 2121},
      {"x", "", "10", 0, 65, 10},
  };
  for (const Case& c : cases) {
    AdvancedDialogView v;
    v.retries = c.retries;
    v.timeout = c.timeout;
    v.port = c.port;
    v.initCommand = "SITE UMASK 022\nQUIT";
    ASSERT_EQ(AdvancedDialogOk(v), 1);
    EXPECT_EQ(editProfile.retries, c.wantRetries) << c.retries;
    EXPECT_EQ(editProfile.timeout, c.wantTimeout) << c.timeout;
    EXPECT_EQ(editProfile.port, c.wantPort) << c.port;
    // The text is cut at the line break, so the profile holds a single command and QUIT is
    // dropped.
    EXPECT_EQ(editProfile.initCommand, "SITE UMASK 022");
    EXPECT_EQ(editProfile.useFirewall, 0);
  }
}

// With the firewall on, the profile's port comes from the firewall's port field. That field has a
// stricter lower limit than the plain port: 23 becomes 21, although 10 passes without a firewall.
// With no type button checked, 3 is written.
TEST_F(AdvancedDialogLogicTest, OkWithTheFirewallWritesItsSection) {
  struct Case {
    const char* port;
    int radio;
    bool savePassword;
    uint16_t wantPort;
    const char* wantType;
    const char* wantPwd;
  } cases[] = {
      {"23", 0, true, 21, "0", "616365"},
      {"1080", 2, false, 1080, "2", "(none)"},
      {"", -1, true, 21, "3", "616365"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    // The section starts with an old password, so the case without savePassword shows that the
    // stored key is removed and not merely left unwritten.
    writeIni("[FIREWALL]\nHOST=old\nPWD=707172\n[srv]\nHOST=h\n");
    AdvancedDialogView v;
    // This differs from every expected port, so it would show up if the plain port field were
    // used.
    v.port = "2121";
    v.useFirewall = true;
    v.firewallHost = "fw.example.org";
    v.firewallUser = "fwuser";
    v.firewallPassword = "abc";
    v.firewallPort = c.port;
    v.fireType = c.radio;
    v.savePassword = c.savePassword;
    ASSERT_EQ(AdvancedDialogOk(v), 1);
    EXPECT_EQ(editProfile.useFirewall, 1);
    EXPECT_EQ(editProfile.port, c.wantPort);
    EXPECT_EQ(ini("FIREWALL", "HOST"), "fw.example.org");
    EXPECT_EQ(ini("FIREWALL", "UID"), "fwuser");
    EXPECT_EQ(ini("FIREWALL", "PWD"), c.wantPwd);
    EXPECT_EQ(ini("FIREWALL", "FIRETYPE"), c.wantType);
    EXPECT_EQ(ini("FIREWALL", "PORT"), std::to_string(c.wantPort));
    EXPECT_EQ(firewall.firewallHost, "fw.example.org");
    EXPECT_EQ(ini("srv", "HOST"), "h");
  }
  // Without the firewall the section stays as it is.
  std::string before = readFile(iniPath);
  AdvancedDialogView off;
  off.firewallHost = "changed";
  AdvancedDialogOk(off);
  EXPECT_EQ(readFile(iniPath), before);
}

TEST_F(HostDialogLogicTest, TheDialogRunsThroughThePortAndCommand923) {
  fake.hostDialogAnswers = {IDOK, IDCANCEL};
  EXPECT_EQ(ShowHostDialog(), 1);
  EXPECT_EQ(ShowHostDialog(), 0);
  // Stands for a user's edit while the dialog is open. The command has to run the same dialog as
  // the two direct calls, which is why the run count ends at 3.
  fake.hostDialogEdits = [] { editProfile.host = "edited"; };
  DispatchCommand(kHostDialogCommand);
  EXPECT_EQ(fake.hostDialogRuns, 3);
  EXPECT_EQ(editProfile.host, "edited");
  // Without a window nobody confirms.
  InstallPromptPort(nullptr);
  EXPECT_EQ(ShowHostDialog(), 0);
}
