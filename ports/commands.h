// The main window's command numbers: one number space shared by the
// buttons, the list boxes, the pop-up menu, the accelerators and the
// commands the program sends itself. shell/command_table.h says where each
// comes from and what it does.
#pragma once

// Pane controls and their commands.
constexpr int kHostDialogCommand = 923;
constexpr int kLocalDirListCommand = 924;
constexpr int kLocalFileListCommand = 927;
constexpr int kRemoteDirListCommand = 929;
constexpr int kRemoteFileListCommand = 931;
constexpr int kLocalChgDirCommand = 933;
constexpr int kRemoteChgDirCommand = 934;
constexpr int kLocalMkDirCommand = 935;
constexpr int kRemoteMkDirCommand = 936;
constexpr int kLocalRmDirCommand = 937;
constexpr int kRemoteRmDirCommand = 938;
constexpr int kSendFilesCommand = 939;
constexpr int kReceiveFilesCommand = 940;
constexpr int kLocalViewCommand = 941;
constexpr int kRemoteViewCommand = 942;
constexpr int kLocalRefreshCommand = 943;
constexpr int kRemoteRefreshCommand = 944;
constexpr int kLocalDeleteCommand = 945;
constexpr int kRemoteDeleteCommand = 946;
constexpr int kLocalRenameCommand = 947;
constexpr int kRemoteRenameCommand = 948;
constexpr int kLocalDirInfoCommand = 949;
constexpr int kRemoteDirInfoCommand = 950;
constexpr int kLocalExecCommand = 9045;
constexpr int kRemoteExecCommand = 9046;

// Transfer modes; the second number of each is sent by nothing.
constexpr int kAsciiModeCommand = 1851;
constexpr int kBinaryModeCommand = 1852;
constexpr int kL8ModeCommand = 1853;
constexpr int kAsciiModeAltCommand = 9029;
constexpr int kBinaryModeAltCommand = 9030;
constexpr int kL8ModeAltCommand = 9031;
// The mode buttons follow transferMode.
constexpr int kShowModeCommand = 8100;

// Sessions.
constexpr int kConnectCommand = 9000;
constexpr int kMenuConnectCommand = 1320;
constexpr int kMenuCloseCommand = 1321;
constexpr int kCancelCommand = 9033;
constexpr int kAbortCommand = 9032;
constexpr int kExitCommand = 9042;
constexpr int kExitAltCommand = 1600;
constexpr int kCommandLineTransferCommand = 7654;

// Windows and dialogs.
constexpr int kAboutCommand = 9037;
constexpr int kMenuAboutCommand = 1500;
constexpr int kHelpCommand = 9041;
constexpr int kLogWindowCommand = 9047;
constexpr int kShowLogCommand = 5557;
constexpr int kOptionsCommand = 5130;
constexpr int kMenuOptionsCommand = 9036;
constexpr int kAssociateCommand = 1601;

// Typed FTP commands of the pop-up menu.
constexpr int kCwdCommand = 1301;
constexpr int kFtpHelpCommand = 1303;
constexpr int kSystCommand = 1304;
constexpr int kSiteCommand = 1305;
constexpr int kListCommand = 1306;
constexpr int kMkdCommand = 1307;
constexpr int kNlstCommand = 1308;
constexpr int kPwdCommand = 1309;
constexpr int kQuoteCommand = 1310;
constexpr int kRetrCommand = 1311;
constexpr int kRmdCommand = 1312;
constexpr int kStorCommand = 1314;

// The list boxes' notifications that come with their command.
constexpr int kListSelectionChange = 1;
constexpr int kListDoubleClick = 2;
