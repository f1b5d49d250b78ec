// The small remote commands: change, show, make and remove directories,
// delete files, ask for passive mode, and send a command the user typed.
// Each returns the class of the last reply, 0 when no reply code was read.
#pragma once

#include <functional>
#include <string>

#include "platform/winsock.h"

constexpr const char* kParentDir = "..";
constexpr uint16_t kHelpDirectoryPassword = 80;

int ChangeRemoteDir(winsock::SOCKET s, const std::string& dir);
int GetRemoteDir(winsock::SOCKET s);
int SendPasv(winsock::SOCKET s);
int MakeRemoteDir(winsock::SOCKET s, const std::string& name);
int RemoveRemoteDir(winsock::SOCKET s, const std::string& name);
int DeleteRemoteFile(winsock::SOCKET s, const std::string& name);
// Sends the text as typed; LIST and NLST are received as a listing instead.
int SendUserCommand(winsock::SOCKET s, const std::string& text);

// Receives a typed LIST or NLST over a data connection into the listing file
// and returns the completion reply's class (0 when none). ReceiveListing does
// it unless a stand-in is installed.
using TypedListing = std::function<int(winsock::SOCKET s, const std::string& command)>;
// Start-up installs the remote listing's ReceiveListing.
void InstallTypedListing(TypedListing listing);
