// The door's command line: the handle, DEMO, and the options a BBS adds
// for today's connections and drop files. Words it does not know are
// ignored, as they always were, so an old door entry keeps working.
//
//   tazvik <handle> [DEMO | WATCH] [-D <dropfile-or-directory>] [options]
//   tazvik -D <dropfile-or-directory> [DEMO | WATCH] [options]
#pragma once
#include <cstdint>

struct CmdLine {
  bool hasHandle = false;       // a numeric handle came first
  int16_t handle = 0;           // 0: a local game
  bool demo = false;            // DEMO, any letter case
  bool watch = false;           // WATCH, any letter case: the viewer of recorded games
  const char* dropPath = nullptr;  // -D PATH (points into argv)
  bool telnet = false;          // --telnet: an unstripped telnet connection
  bool utf8 = false;            // --utf8: the caller's terminal is UTF-8
  bool vtKeys = false;          // --vt-keys: VT arrow and function keys
  bool noLocal = false;         // --no-local: the local view stays in memory
};

// Reads argv; false when neither a numeric handle nor -D PATH starts it,
// which the entry answers with the usage line.
bool CmdLineParse(int argc, const char* const* argv, CmdLine& out);
