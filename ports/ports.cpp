/*
 * Keeps one slot per port for the whole program and routes the accessors and install functions
 * through it. An accessor returns the installed port, or the slot's null port while none is
 * installed. Installing replaces the earlier pointer without deleting it, and nothing here locks.
 */
#include "ports/certificate_port.h"
#include "ports/null_ports.h"
#include "ports/port_slot.h"

namespace {

NullStatusPort nullStatus;
NullPanePort nullPanes;
NullCommandPort nullCommands;
NullPromptPort nullPrompts;
NullProgressPort nullProgress;
NullDialogPort nullDialogs;
NullCertificatePort nullCertificates;

// Each slot holds a reference to its null port, which therefore needs the same static lifetime.
PortSlot<StatusPort> statusSlot{nullStatus};
PortSlot<PanePort> paneSlot{nullPanes};
PortSlot<CommandPort> commandSlot{nullCommands};
PortSlot<PromptPort> promptSlot{nullPrompts};
PortSlot<ProgressPort> progressSlot{nullProgress};
PortSlot<DialogPort> dialogSlot{nullDialogs};
PortSlot<CertificatePort> certificateSlot{nullCertificates};

}  // namespace

// The slot is read on each call, so a reference kept across an install still names the earlier
// port.
StatusPort& statusPort() { return statusSlot.get(); }
void InstallStatusPort(StatusPort* port) { statusSlot.install(port); }
PanePort& panePort() { return paneSlot.get(); }
void InstallPanePort(PanePort* port) { paneSlot.install(port); }
CommandPort& commandPort() { return commandSlot.get(); }
void InstallCommandPort(CommandPort* port) { commandSlot.install(port); }
PromptPort& promptPort() { return promptSlot.get(); }
void InstallPromptPort(PromptPort* port) { promptSlot.install(port); }
ProgressPort& progressPort() { return progressSlot.get(); }
void InstallProgressPort(ProgressPort* port) { progressSlot.install(port); }
DialogPort& dialogPort() { return dialogSlot.get(); }
void InstallDialogPort(DialogPort* port) { dialogSlot.install(port); }
CertificatePort& certificatePort() { return certificateSlot.get(); }
void InstallCertificatePort(CertificatePort* port) { certificateSlot.install(port); }
