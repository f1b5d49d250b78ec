// The profile dialogs' engine half: what "Ferrix Setup" and "Advanced Profile
// Parameters" show, and what each of their commands does to editProfile, the
// INI file and the FIREWALL section. The window copies its controls into a
// view record, calls one of these, and shows the record again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/session_profile.h"

// Help topics of the two dialogs (F1 and F2).
constexpr uint16_t kHostDialogHelpTopic = 30;
constexpr uint16_t kAdvancedDialogHelpTopic = 30;
constexpr const char* kHostDialogCaption = "Ferrix Setup";
constexpr const char* kAdvancedDialogCaption = "Advanced Profile Parameters";
// Characters a path field of the dialog keeps.
constexpr std::size_t kMaxProfilePath = kProfilePathSize - 1;

// The controls of the host dialog, one field each.
struct HostDialogView {
  std::vector<std::string> profiles;  // the name list (105), in list order
  int selected = -1;                  // its selected entry, -1 for none
  std::string name;                   // the text in 105's field
  std::string host;                   // 106
  uint16_t hostType = kAutoHostType;  // the number of 107's selected entry; 0 for none
  std::string user, password, account;  // 108, 109, 119
  std::string remoteDir, localDir;      // 110, 832
  bool anonymous = false;     // 111
  bool savePassword = false;  // 113
  bool autoSave = false;      // 837
  bool passwordMasked = true;  // 109 shows "*" for each character
};

// The profile names of the INI file: every section but _config_, sorted as
// the list sorts them.
std::vector<std::string> ListProfiles();

// Opening: the lists, editProfile reloaded from currentProfile's section, and
// everything shown.
void OpenHostDialog(HostDialogView& view);
// Loads the profile named in the record and shows it (the name field is left
// alone); returns 1.
int FillHostDialog(HostDialogView& view, SessionProfile& profile);

// Why a name cannot be a section of the INI file, or "" when it can.
std::string ProfileNameProblem(const std::string& name);

// The commands. OK and Save read the view into editProfile first; both
// refuse a name the INI file cannot hold (with a message box) and then
// return 0, leaving everything as it was.
int HostDialogOk(HostDialogView& view);    // 1: the dialog ends with 1
int HostDialogSave(HostDialogView& view);  // 1: saved (the list may have grown)
void HostDialogCancel();
void HostDialogDelete(HostDialogView& view);
void HostDialogNew(HostDialogView& view);
// A name picked from the list, typed, or left in the field on losing the focus.
void HostDialogNameChosen(HostDialogView& view, const std::string& name);
void HostDialogAnonymous(HostDialogView& view, bool checked);

// The controls of the advanced dialog.
struct AdvancedDialogView {
  std::string retries, timeout, port;  // 835, 4040, 117 as typed
  std::string initCommand;             // 909
  bool passive = false;                // 836
  bool useFirewall = false;            // 120
  std::string firewallHost, firewallUser, firewallPassword;  // 106, 108, 109
  std::string firewallPort;                                  // 118
  int fireType = -1;          // the checked radio button 901 + n, -1 for none
  bool savePassword = false;  // 113
  int tls = 1;                // the group "Security": the profile key TLS, 0 to 3
};

void OpenAdvancedDialog(AdvancedDialogView& view);
// Reads the dialog into editProfile, writes the FIREWALL section when the
// firewall is used; returns 1 (the dialog ends with 1).
int AdvancedDialogOk(const AdvancedDialogView& view);

// A number as a dialog field gives it: digits with blanks around them and at
// most 65535, otherwise 0.
unsigned ReadUnsignedField(const std::string& text);

// Runs the host dialog through the prompt port: 1 when it ended with OK
// (editProfile holds the edited profile, saved when AUTOSAVE is on), 0 when
// cancelled (editProfile is currentProfile again).
int ShowHostDialog();
