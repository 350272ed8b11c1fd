// SPDX-License-Identifier: MIT
// Signals as events: the handlers only set a flag and write one byte to a
// self-pipe, so a wait in poll() wakes up; the door acts on the flags at its
// next event poll.
#pragma once

namespace zarvo {

/// Opens the self-pipe, once; InstallSignalHandlers does it first.
void OpenWakePipe();
/// SIGPIPE and SIGXFSZ off, SIGINT ignored until armed, SIGTERM and SIGHUP caught.
void InstallSignalHandlers();
/// From here on SIGINT (the sysop's Ctrl-C) is caught.
void ArmSysopSignal();
/// True once per SIGINT since the last call.
bool TakeSysopSignal();
/// The number of a pending SIGTERM or SIGHUP (then cleared), or 0.
int TakeTerminationSignal();
/// True while a termination signal waits to be taken.
bool TerminationPending();
/// True while a sysop interrupt waits to be taken.
bool SysopSignalPending();
/// The read end of the self-pipe, or -1; readable after any signal.
int WakeFd();
void DrainWake();
/// SIGALRM, the door's timer signal, caught from here on (once is enough)
/// without SA_RESTART: a blocked call comes back with EINTR, and a key read
/// blocking comes back, too. False when it cannot be caught.
bool CatchTimerSignal();
/// True for either end of the self-pipe.
bool IsWakePipe(int fd);
/// While set, the kernel's hang-up of the door's own terminal is the
/// caller's lost remote line (the caller is on it), not the host's order to end.
void SetHangUpIsLostLine(bool value);

}  // namespace zarvo
