/*
 * Moves profile data between the dialog views, the shared editProfile record and the INI file.
 * Opening a dialog loads editProfile from its section and copies it into the view; OK and Save
 * check the name first, then read the view back into editProfile and write the section when asked.
 * The advanced dialog works on the same editProfile, so its changes reach the file only when the
 * host dialog saves, while the firewall's own values go to their section at once. Cancel restores
 * editProfile from currentProfile.
 */
#include "dialogs/host_dialog_logic.h"

#include <strings.h>

#include <algorithm>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "dialogs/options_menu.h"
#include "ftp/tls_session.h"
#include "transfer/command_line_transfer.h"
#include "listing/list_box.h"
#include "platform/profile_file.h"
#include "core/password_store.h"
#include "ports/prompt_port.h"

namespace {

bool isAnonymous(const std::string& user) { return ::strcasecmp(user.c_str(), "anonymous") == 0; }

// What the INI file would keep of a field: its first line, cut to the field
// and never inside a UTF-8 character.
std::string fieldText(const std::string& text, std::size_t size) {
  // Without a line break find_first_of gives npos, the largest value, so min picks size. The
  // result may still exceed a short text; the test below keeps text[end] in range, and substr
  // stops at the end of the text.
  std::size_t end = std::min(text.find_first_of("\r\n"), size);
  if (end < text.size())
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Section names are read back without surrounding blanks, so they are saved without them.
std::string trimmedName(const std::string& name) {
  // A name of blanks alone becomes empty, which lets readHostDialog fall back to the host's name.
  std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

// The list's entry equal to the name, letter case ignored, or -1.
int findProfile(const std::vector<std::string>& list, const std::string& name) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (::strcasecmp(list[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

// Callers must sort again after adding a name, and any index held across the sort may then point
// at another entry.
void sortProfiles(std::vector<std::string>& list) {
  std::stable_sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
    return CompareListEntries(a, b) < 0;
  });
}

// The anonymous check box and the password's mask follow the user.
void showAnonymousState(HostDialogView& view, const std::string& user) {
  view.anonymous = isAnonymous(user);
  view.passwordMasked = !view.anonymous;
}

// Returns true when the name was refused, after telling the user why; callers then stop before
// changing anything.
bool refusedName(const std::string& name) {
  std::string problem = ProfileNameProblem(name);
  if (problem.empty()) return false;
  promptPort().messageBox(problem, kHostDialogCaption, MB_OK | MB_ICONEXCLAMATION);
  return true;
}

// OK and Save: the dialog into editProfile, unless the name cannot be saved.
bool readHostDialog(HostDialogView& view) {
  std::string host = fieldText(view.host, kMaxProfileText);
  // A name with a line break is refused below rather than cut at it.
  bool oneLine = view.name.find_first_of("\r\n") == std::string::npos;
  std::string name = oneLine ? trimmedName(fieldText(view.name, kMaxProfileText)) : view.name;
  // An unnamed profile is named for its host: "[::1]" as ::1, since a
  // section name cannot hold "]".
  if (name.empty()) name = trimmedName(UnbracketedHost(trimmedName(host)));
  // The check stands before the first assignment, so a refused name leaves settings, editProfile
  // and the view untouched.
  if (refusedName(name)) return false;

  settings.AUTOSAVE = view.autoSave ? 1 : 0;
  editProfile.host = host;
  editProfile.profileName = name;
  // The view gets the trimmed or host-derived name back, because HostDialogSave looks it up in the
  // list and adds it from there.
  view.name = name;
  editProfile.userId = fieldText(view.user, kMaxProfileText);
  editProfile.password = fieldText(view.password, kMaxProfileText);
  editProfile.account = fieldText(view.account, kMaxProfileText);
  editProfile.savePassword = view.savePassword ? 1 : 0;
  // A host type of 0 means no entry is selected and is kept as automatic detection.
  editProfile.hostType = view.hostType ? view.hostType : kAutoHostType;
  editProfile.remoteDir = fieldText(view.remoteDir, kMaxProfilePath);
  editProfile.localDir = fieldText(view.localDir, kMaxProfilePath);
  return true;
}

std::string readFirewall(const char* key, std::size_t size) {
  return platform::GetPrivateProfileString(kFirewallSection, key, "", size, iniPath);
}

}  // namespace

std::vector<std::string> ListProfiles() {
  std::vector<std::string> names;
  // The kept certificate fingerprints are no profile either.
  for (std::string& name : platform::GetProfileSectionNames(iniPath))
    if (!platform::SameSectionName(name, kConfigSection) && !platform::SameSectionName(name, kCertificateSection))
      names.push_back(std::move(name));
  sortProfiles(names);
  return names;
}

namespace {
// Every section the program keeps its own settings in.
constexpr const char* kReservedSections[] = {kConfigSection, kFirewallSection, kCommandLineSection,
                                             kAssociationSection, kCertificateSection};
}  // namespace

std::string ProfileNameProblem(const std::string& name) {
  // "[a]b]" reads back as section "a", and a line break would start a line of its own.
  if (name.find_first_of("]\r\n") != std::string::npos)
    return "A profile name cannot contain \"]\" or a line break.";
  // Saving rewrites the whole section: it would take the program's settings
  // with it (the firewall's, the command-line transfer's, the associations').
  const bool reserved = std::any_of(std::begin(kReservedSections), std::end(kReservedSections),
                                    [&](const char* section) { return platform::SameSectionName(name, section); });
  if (reserved)
    return "\"" + name + "\" holds the program's settings and cannot be a profile name.";
  return {};
}

// The caller sets profile.profileName first, since it names the section that is loaded.
int FillHostDialog(HostDialogView& view, SessionProfile& profile) {
  LoadSessionProfile(profile);
  view.host = profile.host;
  view.user = profile.userId;
  view.savePassword = profile.savePassword != 0;
  showAnonymousState(view, profile.userId);
  view.password = profile.password;
  view.account = profile.account;
  view.hostType = profile.hostType;
  view.localDir = profile.localDir;
  view.remoteDir = profile.remoteDir;
  return 1;
}

void OpenHostDialog(HostDialogView& view) {
  view.profiles = ListProfiles();
  view.selected = -1;
  // The copy supplies the profile name that the load needs to find its section; the load then
  // replaces the session's values with the stored ones.
  editProfile = currentProfile;
  LoadSessionProfile(editProfile);

  view.name = editProfile.profileName;
  view.host = editProfile.host;
  view.hostType = editProfile.hostType;
  view.user = editProfile.userId;
  view.account = editProfile.account;
  view.savePassword = editProfile.savePassword != 0;
  showAnonymousState(view, editProfile.userId);
  // A stored password wins over the mail address. The question has to come first, because
  // MailAddressAsPassword only converts what mailAddress already holds.
  if (view.anonymous && editProfile.password.empty()) {
    AskForMailAddress();
    editProfile.password = MailAddressAsPassword();
  }
  view.password = editProfile.password;
  view.remoteDir = editProfile.remoteDir;
  view.localDir = editProfile.localDir;
  view.autoSave = settings.AUTOSAVE != 0;
}

int HostDialogOk(HostDialogView& view) {
  if (!readHostDialog(view)) return 0;
  // AUTOSAVE was just set from this dialog's check box, so the user's latest choice decides.
  // Without it the edits stay in editProfile only.
  if (settings.AUTOSAVE) SaveSessionProfile(editProfile);
  return 1;
}

int HostDialogSave(HostDialogView& view) {
  if (!readHostDialog(view)) return 0;
  SaveSessionProfile(editProfile);
  // Saving under a name already listed, in whatever letter case, adds no second entry.
  if (findProfile(view.profiles, view.name) < 0) {
    std::string selectedName = view.selected >= 0 ? view.profiles[static_cast<std::size_t>(view.selected)] : "";
    view.profiles.push_back(view.name);
    sortProfiles(view.profiles);
    // Sorting may have moved the selected entry, so it is found again by the name remembered
    // before the insertion. With "b" selected at 0, adding "a" moves the selection to 1.
    if (view.selected >= 0) view.selected = findProfile(view.profiles, selectedName);
  }
  return 1;
}

void HostDialogCancel() { editProfile = currentProfile; }

void HostDialogDelete(HostDialogView& view) {
  std::string name = trimmedName(view.name);
  if (!name.empty()) {
    // A name the file cannot hold would delete some other section.
    if (refusedName(name)) return;
    // A null key removes the whole section rather than one value. Passwords in the password store
    // lie outside the INI file and are removed separately.
    WriteIniString(name, nullptr, nullptr);
    passwordStore().removePasswords(name);
    int at = findProfile(view.profiles, name);
    if (at >= 0) view.profiles.erase(view.profiles.begin() + at);
    // After the erase the same index points at the following entry, which becomes selected.
    // Deleting the last of three leaves at = 2 with size 2, so the selection returns to 0, as it
    // does for a name that was not listed.
    if (at < 0 || at >= static_cast<int>(view.profiles.size())) at = 0;
    view.selected = view.profiles.empty() ? -1 : at;
    // With no profile left there is nothing to select: the field empties.
    view.name = view.selected >= 0 ? view.profiles[static_cast<std::size_t>(at)] : "";
  }
  editProfile.profileName = view.name;
  FillHostDialog(view, editProfile);
}

void HostDialogNew(HostDialogView& view) {
  view.name.clear();
  view.selected = -1;
  // A fresh record drops the previous profile's name and advanced settings, so none of them carry
  // over into the new one.
  editProfile = SessionProfile{};
  FillHostDialog(view, editProfile);
}

void HostDialogNameChosen(HostDialogView& view, const std::string& name) {
  view.name = name;
  // A name without a stored HOST counts as new: only the name field changes, and what the user has
  // typed in the other fields survives.
  if (platform::GetPrivateProfileString(name, "HOST", "", kProfileTextSize - 1, iniPath).empty()) return;
  editProfile.profileName = name;
  FillHostDialog(view, editProfile);
}

// Checking the box overwrites the user, password and account; clearing it only masks the password
// again and leaves those fields as they are.
void HostDialogAnonymous(HostDialogView& view, bool checked) {
  view.anonymous = checked;
  if (checked) {
    view.user = "anonymous";
    AskForMailAddress();
    view.password = MailAddressAsPassword();
    editProfile.account.clear();
    view.account.clear();
  }
  view.passwordMasked = !checked;
}

unsigned ReadUnsignedField(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return 0;
  std::size_t last = text.find_last_not_of(' ');
  unsigned value = 0;
  for (std::size_t i = first; i <= last; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Testing after each digit keeps value at 65535 or less before the next multiplication, so it
    // cannot overflow. "70000" passes the limit at its fifth digit and gives 0, which callers
    // treat as no usable number.
    if (value > 0xFFFF) return 0;
  }
  return value;
}

void OpenAdvancedDialog(AdvancedDialogView& view) {
  view.retries = std::to_string(editProfile.retries);
  view.timeout = std::to_string(editProfile.timeout);
  view.port = std::to_string(editProfile.port);
  view.passive = editProfile.passive != 0;
  view.tls = editProfile.tls;
  view.initCommand = editProfile.initCommand;
  view.useFirewall = editProfile.useFirewall != 0;

  std::string host = readFirewall("HOST", kFirewallTextSize);
  // Only a section with a HOST replaces the firewall record in memory; otherwise the values
  // already held there are shown.
  if (!host.empty()) {
    firewall.firewallHost = host;
    firewall.firewallUser = readFirewall("UID", kFirewallTextSize);
    // The size allows two hexadecimal digits per character plus the terminator, 2 * 79 + 1 = 159.
    // The user is read before this because the decoding depends on it.
    std::string stored = readFirewall("PWD", kMaxStoredPassword + 1);
    view.savePassword = !stored.empty();
    if (!stored.empty())
      firewall.firewallPassword = DecodePassword(firewall.firewallUser, stored).substr(0, kMaxProfileText);
    if (editProfile.port < 10) editProfile.port = 21;
    view.firewallPort = std::to_string(
        platform::GetPrivateProfileInt(kFirewallSection, "PORT", editProfile.port, iniPath));
  }
  view.firewallHost = firewall.firewallHost;
  view.firewallUser = firewall.firewallUser;
  view.firewallPassword = firewall.firewallPassword;
  unsigned fireType = platform::GetPrivateProfileInt(kFirewallSection, "FIRETYPE", kFireUserAfterLogon, iniPath);
  // A stored number above the last known type leaves no radio button checked.
  view.fireType = fireType <= kFireProxyOpen ? static_cast<int>(fireType) : -1;
}

int AdvancedDialogOk(const AdvancedDialogView& view) {
  // Text that is no number reads as 0, meaning no retries, and 50 is cut to 20.
  editProfile.retries = static_cast<uint16_t>(std::min(ReadUnsignedField(view.retries), 20u));
  unsigned timeout = ReadUnsignedField(view.timeout);
  editProfile.timeout = static_cast<uint16_t>(timeout == 0 ? 65 : timeout);
  editProfile.tls = static_cast<uint16_t>(view.tls >= kTlsPlain && view.tls <= kTlsImplicit ? view.tls : kTlsWhenOffered);
  unsigned port = ReadUnsignedField(view.port);
  // editProfile.tls has to be set before this, since it picks the default port. An empty port
  // field gives 990 with implicit TLS and 21 otherwise.
  const unsigned defaultPort = editProfile.tls == kTlsImplicit ? kImplicitTlsPort : 21;
  editProfile.port = static_cast<uint16_t>(port < 10 ? defaultPort : port);
  editProfile.initCommand = fieldText(view.initCommand, kMaxProfileText);
  editProfile.passive = view.passive ? 1 : 0;
  // Without the firewall its section and the record in memory stay as they were, ready for when it
  // is switched on again.
  if (!view.useFirewall) {
    editProfile.useFirewall = 0;
    return 1;
  }
  editProfile.useFirewall = 1;
  firewall.firewallHost = fieldText(view.firewallHost, kMaxProfileText);
  firewall.firewallUser = fieldText(view.firewallUser, kMaxProfileText);
  firewall.firewallPassword = fieldText(view.firewallPassword, kMaxProfileText);
  WriteIniString(kFirewallSection, "HOST", firewall.firewallHost.c_str());
  WriteIniString(kFirewallSection, "UID", firewall.firewallUser.c_str());
  // A null value removes the key, so clearing the check box also deletes a password stored
  // earlier. The encoded string is a temporary that lives until this call returns, so its c_str()
  // must not be kept beyond it.
  WriteIniString(kFirewallSection, "PWD",
                 view.savePassword
                     ? EncodePassword(firewall.firewallUser, firewall.firewallPassword).c_str()
                     : nullptr);
  // No checked button (-1) is stored as type 3, the same as the last button.
  editProfile.fireType = static_cast<uint16_t>(view.fireType >= 0 && view.fireType < 3 ? view.fireType : 3);
  WriteIniInt(kFirewallSection, "FIRETYPE", editProfile.fireType);
  unsigned firewallPort = ReadUnsignedField(view.firewallPort);
  // With a firewall this replaces the port set from the port field above, and the same number is
  // written to PORT.
  editProfile.port = static_cast<uint16_t>(firewallPort < 28 ? 21 : firewallPort);
  WriteIniInt(kFirewallSection, "PORT", editProfile.port);
  return 1;
}

// Anything but IDOK counts as cancelled.
int ShowHostDialog() { return promptPort().runHostDialog() == IDOK ? 1 : 0; }
