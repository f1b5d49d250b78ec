// Starting another program (the viewer, the desktop's opener) the way a
// desktop launcher does: directly, with no shell between, so that nothing in
// a file's name is ever read as a command.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/command_words.h"

namespace platform {

// Starts the program named by the first of the words (found on PATH), with
// the other words and then `path` as its arguments; the path is always one
// argument, however it is spelled. True when the program started; its
// process id goes to *started when asked for.
bool StartProgram(const CommandWords& words, const std::string& path, pid_t* started = nullptr);

// Whether a program started here still runs. Programs that have ended are
// collected on every call here, so none lingers as a zombie.
bool ProgramRunning(pid_t pid);

// Tests: record the whole argument vector instead of starting anything; the
// recorder's answer is StartProgram's. An empty function starts for real.
using ProgramRecorder = std::function<bool(const CommandWords& argv)>;
void RecordProgramStarts(ProgramRecorder recorder);

}  // namespace platform
