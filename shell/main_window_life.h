// What the main window does, in the engine, when it is made and when it is
// closed: the panes filled and the mode buttons shown at creation; the
// connection closed with QUIT before the window goes, and the session
// remembered after.
#pragma once

// Once the window's controls exist and the list font is applied: the local
// pane from the disk, the remote pane (unconnected until a session), the
// mode buttons, and files may be dropped.
void OnMainWindowCreated();
// Before the window is destroyed: the data and listen sockets closed, QUIT
// sent on an open control connection and that socket closed.
void OnMainWindowClosing();
// After the window is gone: "SESSION" written with the profile in use, the
// listing's temporary file removed, no more drops.
void OnMainWindowDestroyed();
