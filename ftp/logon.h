// The logon: a session profile turned into a logged-on control connection,
// directly or through one of the firewall styles of the FIREWALL section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/winsock.h"

struct SessionProfile;

// The firewall's settings as the advanced profile dialog shows them. The
// logon reads the host afresh from the FIREWALL section and fills in the user
// and the password; a password typed at its prompt stays for the rest of the
// run.
struct FirewallCredentials {
  std::string firewallHost;
  std::string firewallUser;
  std::string firewallPassword;
};
extern FirewallCredentials firewall;

constexpr const char* kFirewallSection = "FIREWALL";
constexpr std::size_t kFirewallTextSize = 80;  // 79 characters and the terminating zero

// The firewall styles by FIRETYPE; anything above kFireProxyOpen logs the
// profile's user on to the firewall host as if it were the server.
enum FireType : uint16_t {
  kFireSiteHost = 0,
  kFireUserAfterLogon = 1,
  kFireUserNoLogon = 2,
  kFireProxyOpen = 3,
};

// Help topics of the logon's prompts.
constexpr uint16_t kHelpFirewallPassword = 82;
constexpr uint16_t kHelpPassword = 80;
constexpr uint16_t kHelpAccount = 85;

// The new control socket, or -1 when no logon happened. Prompted passwords
// and accounts and the firewall's port are written into the profile, so a
// retry does not ask again.
winsock::SOCKET Logon(SessionProfile& profile);

// Logon, retried while it fails: after each failure one of the profile's
// RETRIES is used up, and the loop ends when none is left or the user
// cancelled. At most 1 + RETRIES attempts.
winsock::SOCKET LogonWithRetries(SessionProfile& profile);

void ResetLogon();
