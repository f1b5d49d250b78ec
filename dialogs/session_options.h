// The session options: the settings a profile may override (host type,
// passive mode, firewall, transfer mode and behaviour, and how the remote
// pane lists links and sorts), as the session options dialog shows them and
// saves them for the profile or as the program-wide defaults.
#pragma once

#include <cstdint>

constexpr uint16_t kSessionOptionsHelpTopic = 263;
// The check box that turns machine listings off has a topic of its own.
constexpr uint16_t kMachineListingsHelpTopic = 264;

enum class ModeButton { Ascii, Binary, L8, AutoDetect };

// One field per control of the dialog.
struct SessionOptions {
  uint16_t hostType = 6000;     // 107: 6000 plus the name's index
  bool autoUpdate = false;      // 834 DOUPDATE
  bool showTransfer = false;    // 5040 HASH
  bool passive = false;         // 836 PASVMODE
  bool sendUnique = false;      // 5100 STOU
  bool receiveUnique = false;   // 5090 RECU
  bool promptForName = false;   // 5050 PROMPT
  bool bell = false;            // 5010 BELL
  bool sortedLists = false;     // 908 SORTLBX
  bool firewall = false;        // 118 FIREWALL
  ModeButton mode = ModeButton::Binary;  // 1851..1854
  bool linksAsDirectories = false;       // 1856 / 1857 VLINK
  bool machineListings = true;           // 5110 MLSD
};

// What the dialog shows on opening: the session's values.
SessionOptions SessionOptionsOnOpening();
// "Save": the values take effect for the session and are written into the
// profile's section (where they differ from _config_; TYPE always); the
// remote list is rebuilt when the sorting changed and, while connected, the
// shown listing is parsed again.
void SaveSessionOptions(const SessionOptions& options);
// "Save as Default": the values written into _config_ only; the session
// stays as it is.
void SaveSessionOptionsAsDefault(const SessionOptions& options);
