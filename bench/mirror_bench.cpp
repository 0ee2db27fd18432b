// MirrorWrite against libvterm on the same byte streams, each fed in the
// 255-byte writes that DoorWrite hands the mirror. The streams come from
// the game's own output code, caught on a socketpair as the caller would
// receive them: the shipped levels drawn, the shipped screens, a play
// session of head and tail moves, and colour and cursor codes alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <vterm.h>
}

#include "console/console.h"
#include "door/door.h"
#include "door/mirror.h"
#include "game/board.h"
#include "game/screen.h"
#include "tests/support/capture.h"
#include "text/text.h"

struct Stream {
  const char* name;
  std::string bytes;
  std::vector<Text> writes;  // bytes cut into DoorWrite-sized texts
};

// What DoorWrite sends, as the caller would receive it.
static Capture* gCapture = nullptr;

static std::string Drain() { return gCapture->Take(); }

static void OpenCapture() {
  static Capture capture(kCaptureBytes, 4 << 20);
  gCapture = &capture;
  DoorConnect(static_cast<uint16_t>(capture.door));
}

static bool Exists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// A level of our own when none is shipped: walls, open cells and food.
static std::string MakeLevelFile() {
  std::string path = "/tmp/tazvik-bench-level." + std::to_string(getpid());
  std::string body;
  for (int r = 1; r <= 24; r++) {
    for (int c = 1; c <= 40; c++) {
      bool wall = r == 1 || r == 24 || c == 1 || c == 40 || (r % 6 == 0 && c % 9 != 0);
      body += wall ? '#' : ((r * 7 + c * 3) % 11 == 0 ? '.' : ' ');
    }
    body += "\r\n";
  }
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(body.data(), 1, body.size(), f);
  fclose(f);
  return path;
}

static std::string LevelStream() {
  std::string out;
  bool any = false;
  for (int n = 1; n <= 99; n++) {
    std::string path = std::string(TAZVIK_CONTENT) + "/Tazvik." + std::to_string(n);
    if (!Exists(path)) break;
    any = true;
    LoadLevel(Text(path.c_str()));
    out += Drain();
  }
  if (!any) {
    std::string path = MakeLevelFile();
    LoadLevel(Text(path.c_str()));
    out += Drain();
    unlink(path.c_str());
    fprintf(stderr, "mirror bench: no shipped levels, a generated one is used\n");
  }
  return out;
}

// A screen file of our own when none is shipped: box drawing in colours.
static std::string MakeScreenFile() {
  std::string path = "/tmp/tazvik-bench-screen." + std::to_string(getpid());
  std::string body = "\x1b[2J";
  for (int r = 1; r <= 24; r++) {
    body += "\x1b[" + std::to_string(r) + ";1H";
    for (int c = 0; c < 80; c += 8) {
      body += "\x1b[0;3" + std::to_string((r + c) % 8) + ";4" + std::to_string(c % 8) + "m";
      body += "\xc9\xcd\xcd Tazvik";
    }
  }
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(body.data(), 1, body.size(), f);
  fclose(f);
  return path;
}

static std::string ScreenStream() {
  static const char* const kScreens[] = {"Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam"};
  std::string out;
  bool any = false;
  for (const char* name : kScreens) {
    std::string path = std::string(TAZVIK_CONTENT) + "/" + name;
    if (!Exists(path)) continue;
    any = true;
    ShowScreen(Text(path.c_str()));
    out += Drain();
  }
  if (!any) {
    std::string path = MakeScreenFile();
    ShowScreen(Text(path.c_str()));
    out += Drain();
    unlink(path.c_str());
    fprintf(stderr, "mirror bench: no shipped screens, a generated one is used\n");
  }
  return out;
}

// A snake of ten cells circling the field, sent as the play loop sends it:
// the head's position and "{}", the tail's position and two blanks.
static std::string PlayStream() {
  struct Cell {
    int c, r;
  };
  std::vector<Cell> path;
  for (int c = 2; c <= 39; c++) path.push_back({c, 2});
  for (int r = 3; r <= 23; r++) path.push_back({39, r});
  for (int c = 38; c >= 2; c--) path.push_back({c, 23});
  for (int r = 22; r >= 3; r--) path.push_back({2, r});
  const size_t kLength = 10;
  std::string out;
  DoorSetColor(15);
  for (size_t step = kLength; step < kLength + 4000; step++) {
    Cell head = path[step % path.size()];
    Cell tail = path[(step - kLength) % path.size()];
    DoorGotoXY(static_cast<int16_t>(2 * head.c - 1), static_cast<int16_t>(head.r));
    DoorWrite(Text("{}"));
    DoorGotoXY(static_cast<int16_t>(2 * tail.c - 1), static_cast<int16_t>(tail.r));
    DoorWrite(Text("  "));
    if (step % 256 == 0) out += Drain();
  }
  return out + Drain();
}

// Nothing but codes: a colour and a cursor position, back to back.
static std::string CodeStream() {
  std::string out;
  uint32_t seed = 12345;
  for (int i = 0; i < 8000; i++) {
    seed = seed * 1103515245u + 12345u;
    DoorSetColor(static_cast<uint8_t>(seed >> 16));
    DoorGotoXY(static_cast<int16_t>(1 + (seed >> 8) % 80), static_cast<int16_t>(1 + (seed >> 20) % 25));
    if (i % 256 == 0) out += Drain();
  }
  return out + Drain();
}

static std::vector<Text> CutWrites(const std::string& bytes) {
  std::vector<Text> writes;
  for (size_t at = 0; at < bytes.size(); at += 255) {
    size_t n = bytes.size() - at < 255 ? bytes.size() - at : 255;
    writes.emplace_back(reinterpret_cast<const uint8_t*>(bytes.data() + at), static_cast<int>(n));
  }
  return writes;
}

static void BenchMirror(benchmark::State& state, const Stream* s) {
  ConsoleResetForTest();
  MirrorReset();
  for (auto _ : state) {
    for (const Text& t : s->writes) MirrorWrite(t);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s->bytes.size()));
}

// libvterm with its screen layer, the same 8-bit bytes in the same writes.
static void BenchVterm(benchmark::State& state, const Stream* s) {
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    for (const Text& t : s->writes) vterm_input_write(vt, reinterpret_cast<const char*>(t.ch), t.len);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s->bytes.size()));
  vterm_free(vt);
}

int main(int argc, char** argv) {
  ConsoleSetup();
  OpenCapture();
  static Stream streams[] = {
      {"level", LevelStream(), {}},
      {"screens", ScreenStream(), {}},
      {"play", PlayStream(), {}},
      {"codes", CodeStream(), {}},
  };
  for (Stream& s : streams) {
    s.writes = CutWrites(s.bytes);
    fprintf(stderr, "stream %-8s %7zu bytes in %zu writes\n", s.name, s.bytes.size(), s.writes.size());
    benchmark::RegisterBenchmark((std::string("MirrorWrite/") + s.name).c_str(), BenchMirror, &s);
    benchmark::RegisterBenchmark((std::string("libvterm/") + s.name).c_str(), BenchVterm, &s);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
