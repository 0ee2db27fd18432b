// Screen files: the fixed full screens, sent to the caller unchanged.
#pragma once
#include "text/text.h"

// Colour 11, clear, then the file's bytes in blocks of 255; a missing file
// shows "Screen missing : " and the name. Never waits for a key.
void ShowScreen(const Text& name);
// The same for a file named by a path of any length (the checker's view
// of another directory); name is what the missing-screen message shows.
void ShowScreenAt(const char* path, const Text& name);
