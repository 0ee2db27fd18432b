// The program's end: exit procedures, the normal end and the fatal error
// end. Every end of the process goes through here.
#pragma once

// Exit procedures run last-added first, once, at every program end, on
// the thread that ends the program (termination signals are acted on by
// the main thread, never inside the handler).
void RtAddExitProc(void (*proc)());
// Takes a procedure out again (the last one added, if it is there twice).
void RtRemoveExitProc(void (*proc)());
// True once an end has begun.
bool RtExiting();
// Runs the exit procedures and ends the process with the code.
[[noreturn]] void RtExit(int code);
// Fatal error end: exit procedures, then "Runtime error N" on standard
// output and the reason on standard error, then exit code N.
[[noreturn]] void RtFatal(int code);
// The same end with what failed, for the sysop ("cannot create
// Kestrap.Tra: Permission denied" from "create", "Kestrap.Tra" and 13).
[[noreturn]] void RtFatalOn(int code, const char* action, const char* name);
// The reason of the fatal end under way ("" before one began), for the
// exit procedures that tell the sysop.
const char* RtEndReason();
constexpr int kRtErrorBadNumber = 106;
constexpr int kRtErrorNoMemory = 203;
// Heap exhaustion becomes error 203.
void RtInstallNewHandler();
// The exit code the program is ending with (0 before an end began), and
// whether the end is a fatal error end; for exit procedures that report.
int RtEndCode();
bool RtEndFatal();
// Forgets every exit procedure (tests only).
void RtResetForTest();
