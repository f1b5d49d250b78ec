#include "shell/reset_engine.h"

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "ftp/remote_commands.h"
#include "ftp/server_types.h"
#include "listing/file_pane.h"
#include "listing/listing_cache.h"
#include "listing/listing_state.h"
#include "listing/remote_listing.h"
#include "platform/blocking_wait.h"
#include "platform/timer_service.h"
#include "platform/winsock.h"
#include "ports/null_ports.h"
#include "profiles/program_options.h"
#include "profiles/session_profile.h"
#include "shell/command_table.h"
#include "shell/prompts.h"
#include "shell/startup.h"
#include "transfer/send.h"
#include "transfer/transfer_progress.h"

void InstallEngineHooks() { SetPromptHistorySource(&ListingCacheDirectories); }

void ResetEngine() {
  RemoveAllPorts();
  winsock::InstallBlockingWait(nullptr);
  platform::InstallTimerService(nullptr);
  winsock::ResetWinsock();
  ResetSettings();
  ResetMessageLog();
  ResetPrompts();
  ResetControlConnection();
  ResetServerCaps();
  ResetLogon();
  ResetProfiles();
  ResetProgramOptions();
  InstallTypedListing({});
  ResetListingState();
  ResetListingCache();
  ResetRemoteListing();
  ResetFilePanes();
  ResetStartup();
  SetShutdownListingCacheClear(nullptr);
  ResetTransferProgress();
  ResetTransferDrivers();
  ResetShellState();
  InstallEngineHooks();
}
