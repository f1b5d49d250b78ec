/*
 * Connects the subsystems through installed functions, and takes the whole engine back to its
 * start. ResetEngine removes the ports, resets one subsystem after another and ends in
 * InstallEngineHooks, so the next use finds the same wiring as a fresh start.
 */
#include "shell/reset_engine.h"

#include "core/config_store.h"
#include "core/message_log.h"
#include "core/password_store.h"
#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "ftp/tls_session.h"
#include "ftp/remote_commands.h"
#include "ftp/server_types.h"
#include "ftp/wire_names.h"
#include "operations/file_operations.h"
#include "listing/file_pane.h"
#include "listing/listing_cache.h"
#include "listing/listing_state.h"
#include "listing/remote_listing.h"
#include "platform/blocking_wait.h"
#include "platform/command_words.h"
#include "platform/start_program.h"
#include "platform/timer_service.h"
#include "platform/winsock.h"
#include "ports/null_ports.h"
#include "dialogs/host_dialog_logic.h"
#include "dialogs/program_options.h"
#include "core/session_profile.h"
#include "shell/command_table.h"
#include "core/prompts.h"
#include "shell/startup.h"
#include "operations/folder_transfer.h"
#include "operations/multi_file_transfer.h"
#include "transfer/command_line_transfer.h"
#include "transfer/send.h"
#include "transfer/transfer_progress.h"

void InstallEngineHooks() {
  SetPromptHistorySource(&ListingCacheDirectories);
  InstallTypedListing(&ReceiveListing);
  InstallTreeTransfers(&ReceiveRemoteTree, &SendLocalTree);
  SetHostDialog(&ShowHostDialog);
  // The directory view opens in the viewer, started without a shell.
  SetDirectoryViewer([](const std::string& viewer, const std::string& path) {
    pid_t pid = 0;
    // The viewer text may carry arguments, so it is split into words, while the path is passed
    // apart from them and stays whole even with blanks in it. The result is the new process's id,
    // or -1 when it could not be started.
    return platform::StartProgram(SplitCommandWords(viewer), path, &pid) ? static_cast<int>(pid) : -1;
  });
}

void ResetEngine() {
  RemoveAllPorts();
  winsock::InstallBlockingWait(nullptr);
  platform::InstallTimerService(nullptr);
  winsock::ResetWinsock();
  platform::RecordProgramStarts({});
  ResetSettings();
  ResetFilePaths();
  ResetMessageLog();
  ResetPrompts();
  ResetControlConnection();
  ResetServerCaps();
  ResetLogon();
  ResetTlsSession();
  ResetProfiles();
  InstallPasswordStore(nullptr);
  ResetProgramOptions();
  ResetListingState();
  ResetWireNames();
  ResetListingCache();
  ResetFilePanes();
  ResetFileOperations();
  ResetStartup();
  SetShutdownListingCacheClear(nullptr);
  ResetTransferProgress();
  ResetTransferDrivers();
  ResetShellState();
  ResetMultiFileTransfer();
  // Last, so that no reset above can undo a hook just installed.
  InstallEngineHooks();
}
