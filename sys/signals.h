// Termination and resize signals: the handlers only record, and the main
// thread ends the program, through the exit procedures, from the wait it
// is in or its next one.
#pragma once

// SIGPIPE and SIGXFSZ ignored; SIGWINCH sets a flag. SIGINT, SIGTERM and
// SIGHUP are only recorded by their handler: the thread that called this
// (the main thread) ends the program with the given exit code, through the
// exit procedures, from the wait it is in or its next one. Every wait of
// sys/ on that thread (OsSleep, OsEventWait, OsWriteAll, OsSend, OsWaitWritable,
// the lock of RtLock) is woken by the signal; OsEndIfSignalled looks too.
void OsInstallSignals(int terminateExitCode);
bool OsSignalled();
// Main thread: ends the program when a termination signal was recorded.
void OsEndIfSignalled();
// Readable once a termination signal was recorded; -1 off the main thread
// or before OsInstallSignals.
int OsSignalWakeFd();
bool OsTakeResized();
// The termination signal that started the program end, if one did.
enum OsStopSignal { kOsStopNone, kOsStopHangUp, kOsStopTerminate, kOsStopInterrupt };
OsStopSignal OsEndSignal();
// Tests: the signals as they were before OsInstallSignals (the actions
// it replaced back), nothing recorded.
void OsSignalsResetForTest();
