// Whole directory trees through the multi-file transfer: every file of the
// tree is one transfer of its batch, with its log line, its type rule and
// its number of the tree's count; the batch ends at the first file that
// fails, keeping those already moved. The tree is walked first, so its
// count is known before the first file moves.
#pragma once

#include <string>
#include <vector>

#include "platform/local_tree.h"

// The remote tree under a directory (a name in the current remote directory
// or a path): each directory entered with CWD and listed as the remote pane
// lists it, and left again. Bounded: no deeper than kMaxTreeDepth, no more
// than kMaxTreeEntries, and a directory seen before (by the path PWD gives)
// is not entered again. Ends back in `origin` (the current directory as PWD
// gave it; "" when unknown).
struct RemoteTree {
  std::vector<platform::TreeStep> steps;
  unsigned files = 0;
  bool ok = false;
};
RemoteTree WalkRemoteTree(const std::string& directory, const std::string& origin);

// Receives the remote directory and all under it into the local directory
// at localRoot (made with mode 0777 less the umask, or taken when it is
// there). Each file is received as ReceiveRemoteFile receives it. Afterwards
// both sides are back in their directories of before. 2 when every file
// came, else the failing file's result (0 when the tree could not be walked).
int ReceiveRemoteTree(const std::string& directory, const std::string& localRoot);
// Sends the local directory and all under it as the remote directory
// `remoteRoot` (made with MKD, or taken when it is there); results as above.
int SendLocalTree(const std::string& localDirectory, const std::string& remoteRoot);

// The selected directories of the remote pane's directory list ("..", and
// for the local pane the roots, left out), in list order.
std::vector<std::string> SelectedRemoteDirectories();
std::vector<std::string> SelectedLocalDirectories();
// Selects these directories of the remote pane's directory list again, by
// name, after a listing has made the list anew.
void SelectRemoteDirectories(const std::vector<std::string>& names);
