// The engine's program-wide state as one whole: what start-up installs, and
// the way back to the start for a test.
#pragma once

// The hooks start-up installs between the subsystems: the history prompt
// reads the listing cache's directories, the connect command runs the
// profile dialog.
void InstallEngineHooks();
// Every subsystem's state back to its start, no port installed, and the
// start-up hooks installed again.
void ResetEngine();
