/*
 * Ties the main window's creation and its end to the engine. Creation fills the panes first and
 * accepts dropped files last, once there is something to drop onto.
 */
#include "shell/main_window_life.h"

#include <cstdio>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "listing/file_pane.h"
#include "operations/file_operations.h"
#include "listing/listing_cache.h"
#include "listing/local_pane.h"
#include "listing/remote_listing.h"
#include "ports/commands.h"
#include "ports/pane_port.h"
#include "core/session_profile.h"
#include "shell/command_table.h"

void OnMainWindowCreated() {
  panePort().applyListFont();
  FillLocalPane();
  UpdatePaneButtons();
  FetchRemoteListing();
  DispatchCommand(kShowModeCommand);
  panePort().acceptDroppedFiles(true);
}

void OnMainWindowClosing() { CloseSessionSockets(); }

void OnMainWindowDestroyed() {
  // Written only when it changes the file, so that a run that saved nothing
  // leaves no INI file behind.
  const std::string& session = currentProfile.profileName;
  // The read size leaves room beyond the name, so a stored "work2" still differs from "work"; an
  // empty name matches a missing key and writes nothing.
  if (ReadConfigString("SESSION", "", session.size() + 2) != session) WriteConfigString("SESSION", session.c_str());
  if (!listingCache.listingFile.empty()) std::remove(listingCache.listingFile.c_str());
  RemoveDirectoryViewFiles();
  panePort().acceptDroppedFiles(false);
}
