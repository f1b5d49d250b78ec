// Keeping the program's memory out of core files: after logon a password is
// in memory in clear, and a crash must not write it to disk.
#pragma once

namespace platform {

// Sets the core file size limit to 0 and makes the process not dumpable (which
// also keeps other processes of the user from reading its memory). True when
// both took hold.
bool DisableCoreDumps();

}  // namespace platform
