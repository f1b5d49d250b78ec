// The local file-system calls the engine needs, over POSIX.
#pragma once

#include <string>

namespace platform {

bool FileExists(const std::string& path);
std::string CurrentDirectory();
bool ChangeDirectory(const std::string& path);
// The running program's path ("" when unknown), and the folder for the user's
// configuration ($XDG_CONFIG_HOME/ferrix or ~/.config/ferrix), not created here.
std::string ProgramPath();
std::string ConfigDirectory();
// Create a directory and its parents (mode 0700); true when it exists afterwards.
bool MakeDirectories(const std::string& path);
// A new empty file in $TMPDIR (default /tmp) whose name starts with the
// prefix, mode 0600; "" when none could be made.
std::string GetTempFileName(const std::string& prefix);

}  // namespace platform
