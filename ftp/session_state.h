// State of the FTP session that the logon sets up and the transfers read.
#pragma once

// The representation type last sent with TYPE on the control connection:
// 'A', 'I' or 'L'. A new control connection is in type A, so the logon sets
// 'A' every time it opens one and the first transfer sends TYPE only when it
// needs another type.
inline char lastTypeSent = 'A';
