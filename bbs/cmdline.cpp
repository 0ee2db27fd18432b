#include "bbs/cmdline.h"

#include <cstring>

#include "text/text.h"

bool CmdLineParse(int argc, const char* const* argv, CmdLine& out) {
  out = CmdLine{};
  int first = 1;
  int16_t handle = 0;
  if (argc >= 2 && ParseNumber(Text(argv[1]), handle)) {
    out.hasHandle = true;
    out.handle = handle;
    first = 2;
  } else if (argc < 2 || std::strcmp(argv[1], "-D") != 0) {
    return false;
  }
  for (int i = first; i < argc; i++) {
    const char* word = argv[i];
    if (std::strcmp(word, "-D") == 0) {
      if (i + 1 >= argc) return false;
      out.dropPath = argv[++i];
    } else if (std::strcmp(word, "--telnet") == 0) {
      out.telnet = true;
    } else if (std::strcmp(word, "--utf8") == 0) {
      out.utf8 = true;
    } else if (std::strcmp(word, "--vt-keys") == 0) {
      out.vtKeys = true;
    } else if (std::strcmp(word, "--no-local") == 0) {
      out.noLocal = true;
    } else if (UpCaseText(Text(word)) == "DEMO") {
      out.demo = true;
    } else if (UpCaseText(Text(word)) == "WATCH") {
      out.watch = true;
    }
  }
  return out.hasHandle || out.dropPath != nullptr;
}
