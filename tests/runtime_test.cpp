// Runtime services: text files read with the line rules, numbers read
// from them, output files and their atomic replacement, the exit chain,
// the fatal error end and the lock between processes.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "sys/runtime.h"
#include "tests/support/harness.h"

// ---------------------------------------------------------------- helpers

static std::vector<std::string> ReadAllLines(RtFile& file, int cap) {
  std::vector<std::string> lines;
  // One byte more than cap, so that capacity 0 still has a real buffer to point to.
  std::vector<uint8_t> buf(static_cast<size_t>(cap) + 1);
  // The limit of 100 lines makes a reader that never reports the end fail the comparison instead
  // of looping for ever.
  while (!RtEof(file) && lines.size() < 100) {
    int n = RtReadLine(file, buf.data(), cap);
    // The length comes from the return value and not from a terminator, so lines with NUL bytes in
    // them are kept whole.
    lines.emplace_back(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(n));
  }
  return lines;
}

static std::vector<std::string> LinesOf(const std::string& data, int cap) {
  RtFile file;
  RtOpenMemory(file, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  return ReadAllLines(file, cap);
}

// Makes lines readable in a failure message: each in brackets, control characters as hex, so "a\n"
// shows as [a<0A>].
static std::string Show(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) {
    s += "[";
    for (char c : l) {
      // Without the cast a byte such as 0xFF would be negative where char is signed, and would
      // pass for a control character.
      if (static_cast<uint8_t>(c) < 0x20) {
        char hex[8];
        snprintf(hex, sizeof hex, "<%02X>", static_cast<uint8_t>(c));
        s += hex;
      } else {
        s += c;
      }
    }
    // Takes the long line off again except for its start: 255 times x becomes 20 of them and
    // "...(255)". Each control character in the line leaves three more characters standing, as its
    // hex form is four long.
    if (l.size() > 60) s = s.substr(0, s.size() - l.size() + 20) + "...(" + std::to_string(l.size()) + ")";
    s += "]";
  }
  return s;
}

// Sorted, because readdir promises no order and the callers compare whole lists. A directory that
// cannot be opened gives an empty list.
static std::vector<std::string> DirEntries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Runs body in a child process with its standard output caught. Returns
// the exit code (128 + signal when killed, -1 when it hung past 20 s).
template <typename F>
static int RunChild(F body, std::string& out) {
  int fds[2];
  if (pipe(fds) != 0) return -2;
  // Anything still in the stdio buffers would be copied by the fork and could come out twice.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // From here descriptor 1 is the pipe, so both direct writes and the runtime's own report reach
    // the parent.
    dup2(fds[1], 1);
    close(fds[1]);
    RtResetForTest();
    body();
    // _exit leaves without running the atexit handlers and stream flushes inherited from the test
    // program. 250 tells a body that returned from one that ended itself.
    _exit(250);  // the body should not return
  }
  // The parent has to give up its own write end, or read would never see the end of the pipe after
  // the child is gone.
  close(fds[1]);
  out.clear();
  int waitedMs = 0;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    int r = poll(&p, 1, 100);
    if (r > 0) {
      char buf[512];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    } else if ((waitedMs += 100) > 20000) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      close(fds[0]);
      return -1;
    }
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // The shell's convention: a child ended by SIGKILL, signal 9, gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// ---------------------------------------------------------------- line rules

struct LineCase {
  const char* what;
  std::string data;
  // The most bytes kept of a line. What goes beyond it is dropped up to the line's end and does
  // not become a line of its own.
  int cap;
  std::vector<std::string> lines;
};

TEST(RtReadLine, LineRules) {
  const std::string x5000(5000, 'x');
  // With 4095 characters the CR is byte 4096 and the LF the first byte after it; with 4096 the CR
  // itself is pushed over. The pair thus gets split or moved at a buffer of 4096.
  const std::string y4095(4095, 'y');
  const std::string z4096(4096, 'z');
  // A CR ends a line and takes one directly following LF with it; an LF anywhere else is an
  // ordinary character. So "a\r\n\nb" is "a" and "\nb". SUB ends the file wherever it stands, even
  // inside the part skipped after a capacity cut. A last line without an end counts, but a final
  // line end does not open another, empty line.
  const LineCase cases[] = {
      {"CR alone", "a\rb\r", 255, {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", 255, {"a", "b"}},
      {"LF alone is a character", "a\nb\r\n", 255, {"a\nb"}},
      {"LF CR", "a\n\rb", 255, {"a\n", "b"}},
      {"LF after a CR LF starts the next line", "a\r\n\nb", 255, {"a", "\nb"}},
      {"CR CR LF", "a\r\r\nb", 255, {"a", "", "b"}},
      {"SUB mid-line ends the file", "ab\x1A" "cd\r\nef\r\n", 255, {"ab"}},
      {"SUB at a line start", "a\r\n\x1A" "b\r\n", 255, {"a"}},
      {"SUB right after CR", "a\r\x1A\n", 255, {"a"}},
      {"SUB only", "\x1A", 255, {}},
      {"no final line end", "abc", 255, {"abc"}},
      {"two lines, no final end", "abc\r\ndef", 255, {"abc", "def"}},
      {"empty file", "", 255, {}},
      {"one empty line", "\r\n", 255, {""}},
      {"one CR", "\r", 255, {""}},
      {"empty lines", "\r\n\r\nx\r\n\r\n", 255, {"", "", "x", ""}},
      {"NUL and other bytes are characters", std::string("a\0\x1B\x7F\xFF\tb\r\n", 8), 255, {std::string("a\0\x1B\x7F\xFF\tb", 7)}},
      {"capacity cut, rest skipped", "abcdef\r\nxy\r\n", 3, {"abc", "xy"}},
      {"capacity cut over a lone LF", "abcd\nef\r\ngh", 3, {"abc", "gh"}},
      {"capacity cut then SUB", "abcdef\x1Agh", 3, {"abc"}},
      {"capacity exact", "abc\r\nxy", 3, {"abc", "xy"}},
      {"capacity 0", "abc\r\ndef", 0, {"", ""}},
      {"longer than the buffer, cut", x5000 + "\r\ntail", 255, {std::string(255, 'x'), "tail"}},
      {"longer than the buffer, whole", x5000 + "\r\ntail", 6000, {x5000, "tail"}},
      {"CR ends a buffer, LF starts the next", y4095 + "\r\nnext\r\n", 5000, {y4095, "next"}},
      {"CR starts the second buffer", z4096 + "\r\nnext", 5000, {z4096, "next"}},
      {"LF alone at a buffer end", y4095 + "\nq\r\n", 5000, {y4095 + "\nq"}},
      {"SUB at a buffer start", z4096 + "\x1A" + "rest", 5000, {z4096}},
  };
  for (const LineCase& c : cases) {
    std::vector<std::string> got = LinesOf(c.data, c.cap);
    EXPECT_EQ(got, c.lines) << c.what << ": got " << Show(got) << ", want " << Show(c.lines);
  }
}

TEST(RtReadLine, OneMegabyteLine) {
  std::string big(1 << 20, 'm');
  // Marks every 997 bytes, running a, j, s, b and so on, so that a block lost, repeated or swapped
  // between refills changes the text and not just the length.
  for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
  std::string data = big + "\r\nsecond\r\n";
  // First over a million bytes have to be skipped to find the second line, then the capacity is
  // exactly the line's length and nothing may be cut.
  EXPECT_EQ(LinesOf(data, 255), (std::vector<std::string>{big.substr(0, 255), "second"}));
  EXPECT_EQ(LinesOf(data, 1 << 20), (std::vector<std::string>{big, "second"}));
}

TEST(RtReadLine, EofComesRightAfterTheLastLine) {
  RtFile file;
  const std::string data = "one\r\ntwo\r\n";
  RtOpenMemory(file, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  uint8_t buf[10];
  EXPECT_FALSE(RtEof(file));
  EXPECT_EQ(RtReadLine(file, buf, 10), 3);
  EXPECT_FALSE(RtEof(file));
  EXPECT_EQ(RtReadLine(file, buf, 10), 3);
  // The end is known without another read. Loops of the form "while not RtEof, read a line" depend
  // on this, or they would get an extra empty line.
  EXPECT_TRUE(RtEof(file));
  EXPECT_EQ(RtReadLine(file, buf, 10), 0);  // reading on at the end gives nothing
  EXPECT_TRUE(RtEof(file));
}

// ---------------------------------------------------------------- numbers

struct IntCase {
  const char* what;
  std::string data;
  bool ok;
  int32_t value;     // checked when ok
  const char* next;  // the line read after the number; nullptr: at the end
};

// Blanks, control characters and line ends before the word are skipped, then the word is read and
// the rest of its line dropped. In "7\nX\r\nY" the LF ends the word but not the line, so X goes
// too and Y is next. A word that is no number, or out of the 32-bit range, fails but still uses up
// its line. At the end of the file the result is a successful 0, so only RtEof can tell it from a
// written 0.
TEST(RtReadInt, Table) {
  const IntCase cases[] = {
      {"word after the number", "  250 word\r\nName\r\n", true, 250, "Name"},
      {"blanks, controls and empty lines first", "\r\n\r\n \t\x01\x1F-5\r\nX", true, -5, "X"},
      {"lone LFs skipped first", "\n\n7\r\nX", true, 7, "X"},
      {"plus sign", "+5\r\nX", true, 5, "X"},
      {"minus zero", "-0", true, 0, nullptr},
      {"leading zeros", "0042\r\n", true, 42, nullptr},
      {"no line end", "42", true, 42, nullptr},
      {"two numbers on a line: the second is skipped", "1 2\r\n3", true, 1, "3"},
      {"LF after the word is inside the line", "7\nX\r\nY", true, 7, "Y"},
      {"SUB ends the word and the file", "5\x1A" "9\r\n", true, 5, nullptr},
      {"largest", "2147483647\r\n", true, 2147483647, nullptr},
      {"smallest", "-2147483648\r\n", true, INT32_MIN, nullptr},
      {"end of file: 0", "", true, 0, nullptr},
      {"only blanks and line ends: 0", "   \r\n\r\n\t", true, 0, nullptr},
      {"SUB before the word: 0", "  \x1A" "5", true, 0, nullptr},
      {"letter after digits: its line is skipped", "12x rest\r\nNext", false, 0, "Next"},
      {"sign alone", "-\r\n", false, 0, nullptr},
      {"plus alone", "+ 5\r\n", false, 0, nullptr},
      {"two signs", "--5", false, 0, nullptr},
      {"sign after digits", "5-", false, 0, nullptr},
      {"hexadecimal is not read", "$10", false, 0, nullptr},
      {"high byte belongs to the word", "\xFF" "5", false, 0, nullptr},
      {"above the range", "2147483648", false, 0, nullptr},
      {"below the range", "-2147483649", false, 0, nullptr},
      {"far above the range", "99999999999999999999999", false, 0, nullptr},
  };
  for (const IntCase& c : cases) {
    RtFile file;
    RtOpenMemory(file, reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size());
    // A value no row expects, so a success that stored nothing is noticed.
    int32_t value = 12345;
    bool ok = RtReadInt(file, value);
    EXPECT_EQ(ok, c.ok) << c.what;
    if (ok && c.ok) {
      EXPECT_EQ(value, c.value) << c.what;
    }
    if (c.next) {
      std::vector<std::string> rest = ReadAllLines(file, 255);
      // Checked apart from the content, since rest[0] must not be touched when nothing was read.
      EXPECT_FALSE(rest.empty()) << c.what;
      if (!rest.empty()) {
        EXPECT_EQ(rest[0], c.next) << c.what;
      }
    } else {
      EXPECT_TRUE(RtEof(file)) << c.what;
    }
  }
}

TEST(RtReadInt, SequenceThenEnd) {
  // The first read leaves an empty line for the second to skip, the second drops the x after -2,
  // and the third number has no line end.
  const std::string data = "1\r\n\r\n  -2 x\r\n\r\n3";
  RtFile file;
  RtOpenMemory(file, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  int32_t v = 99;
  ASSERT_TRUE(RtReadInt(file, v));
  EXPECT_EQ(v, 1);
  ASSERT_TRUE(RtReadInt(file, v));
  EXPECT_EQ(v, -2);
  ASSERT_TRUE(RtReadInt(file, v));
  EXPECT_EQ(v, 3);
  EXPECT_TRUE(RtEof(file));
  // Set again so that the 0 at the end of the file is seen to be stored.
  v = 99;
  ASSERT_TRUE(RtReadInt(file, v));
  EXPECT_EQ(v, 0);
}

// ---------------------------------------------------------------- real files

TEST(RtFileOnDisk, LinesNumbersAndBlocks) {
  TempDir dir;
  std::string padding(5000, 'p');  // crosses the buffer on the descriptor
  std::string content = "  250 word\r\nName\n with LF\r\n" + padding + "\r\n\r\n-7\r\nlast\x1A" "after";
  dir.Write("f.txt", content);
  std::string path = dir.path + "/f.txt";

  RtFile file;
  ASSERT_TRUE(RtOpenRead(file, path.c_str()));
  int32_t v = 0;
  ASSERT_TRUE(RtReadInt(file, v));
  // The rest of the line, " word", went with the number, so the next line read is Name.
  EXPECT_EQ(v, 250);
  uint8_t buf[300];
  int n = RtReadLine(file, buf, 30);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)), "Name\n with LF");
  n = RtReadLine(file, buf, 255);
  // The other 4745 characters are skipped, across a refill from the file; the number read next
  // would fail if any were left.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)), padding.substr(0, 255));
  // Passes over the empty line before -7.
  ASSERT_TRUE(RtReadInt(file, v));
  EXPECT_EQ(v, -7);
  EXPECT_FALSE(RtEof(file));
  n = RtReadLine(file, buf, 255);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)), "last");
  // SUB ends the text although "after" is still there in the file.
  EXPECT_TRUE(RtEof(file));
  RtClose(file);
  EXPECT_EQ(file.fd, -1);

  // Raw blocks take every byte, SUB and what follows included.
  ASSERT_TRUE(RtOpenRead(file, path.c_str()));
  std::string raw;
  uint8_t block[255];
  while ((n = RtReadBlock(file, block, 255)) > 0) raw.append(reinterpret_cast<char*>(block), static_cast<size_t>(n));
  RtClose(file);
  EXPECT_EQ(raw, content);
}

TEST(RtFileOnDisk, AbsentFiles) {
  TempDir dir;
  RtFile file;
  EXPECT_FALSE(RtOpenRead(file, (dir.path + "/missing").c_str()));
  EXPECT_EQ(file.fd, -1);
  // A directory of that name counts as absent too.
  ASSERT_EQ(mkdir((dir.path + "/sub").c_str(), 0755), 0);
  // Opening a directory for reading succeeds on Linux, so a successful open alone does not show
  // that there is a file to read.
  EXPECT_FALSE(RtOpenRead(file, (dir.path + "/sub").c_str()));
  EXPECT_EQ(file.fd, -1);
}

// ---------------------------------------------------------------- output

TEST(RtOutFile, ExactBytes) {
  TempDir dir;
  std::string path = dir.path + "/out.txt";
  // Longer than what the small writes put down first, and the final comparison is of the whole
  // file, so leftovers of the old text would show.
  dir.Write("out.txt", "old content that is longer than the new one........................");
  RtOutFile out;
  RtCreate(out, path.c_str());
  RtWriteInt(out, 120);
  RtWriteLineEnd(out);
  RtWriteText(out, "Name");
  RtWriteLineEnd(out);
  RtWriteLineEnd(out);
  // The smallest value has no positive counterpart in 32 bits, so turning the sign round before
  // making the digits would overflow. The three numbers get no separator and end up as
  // -21474836480-1.
  RtWriteInt(out, INT32_MIN);
  RtWriteInt(out, 0);
  RtWriteInt(out, -1);
  RtWriteLineEnd(out);
  // Neither line ends nor SUB may be translated or acted on when written as raw bytes.
  const uint8_t raw[] = {0x00, 0x1A, 0xFF, '\n', '\r'};
  RtWrite(out, raw, sizeof raw);
  std::string big(9000, 'b');  // more than one buffer
  for (size_t i = 0; i < big.size(); i += 101) big[i] = 'B';
  RtWrite(out, big.data(), big.size());
  RtCloseOut(out);
  EXPECT_EQ(out.fd, -1);

  // The length 5 is given because the first byte is NUL and would otherwise end the literal at
  // once.
  std::string want = "120\r\nName\r\n\r\n-21474836480-1\r\n" + std::string("\x00\x1A\xFF\n\r", 5) + big;
  EXPECT_EQ(dir.Read("out.txt"), want);
}

TEST(RtOutFile, ReplacingCommitsAtomically) {
  TempDir dir;
  std::string path = dir.path + "/Tazvik.HiS";
  dir.Write("Tazvik.HiS", "old\r\n");
  RtOutFile out;
  RtCreateReplacing(out, path.c_str());
  std::string body;
  for (int i = 0; i < 15; i++) body += std::to_string(1000 - i) + "\r\nname " + std::to_string(i) + "\r\n\r\n";
  body += std::string(6000, 'c');  // flushes on the way too
  RtWrite(out, body.data(), body.size());

  // Until the commit the old file is what readers see; the new data sits
  // in one other file beside it.
  EXPECT_EQ(dir.Read("Tazvik.HiS"), "old\r\n");
  std::vector<std::string> during = DirEntries(dir.path);
  ASSERT_EQ(during.size(), 2u);
  // The name of the temporary file is not laid down here; it is whichever entry is not the target.
  std::string temp = during[0] == "Tazvik.HiS" ? during[1] : during[0];
  struct stat tempStat;
  // Its inode number is noted before the commit, while the file still goes by this name.
  ASSERT_EQ(stat((dir.path + "/" + temp).c_str(), &tempStat), 0);

  RtCommit(out);
  EXPECT_EQ(dir.Read("Tazvik.HiS"), body);
  EXPECT_EQ(DirEntries(dir.path), std::vector<std::string>{"Tazvik.HiS"});
  // Renamed into place, not copied.
  struct stat finalStat;
  ASSERT_EQ(stat(path.c_str(), &finalStat), 0);
  // A rename keeps the inode; copying the data into the target would leave a different one there.
  EXPECT_EQ(finalStat.st_ino, tempStat.st_ino);

  // Replacing a file that did not exist creates it.
  std::string fresh = dir.path + "/new.txt";
  // The same RtOutFile is used again, so a commit has to leave it fit for a new file.
  RtCreateReplacing(out, fresh.c_str());
  RtWriteText(out, "x");
  RtWriteLineEnd(out);
  RtCommit(out);
  EXPECT_EQ(dir.Read("new.txt"), "x\r\n");
  EXPECT_EQ(DirEntries(dir.path), (std::vector<std::string>{"Tazvik.HiS", "new.txt"}));
}

// A replacement that cannot be written in full: the old file stays byte
// for byte, no temporary file is left, and the program ends fatally with
// the system's error code.
TEST(RtOutFile, FailedReplacementKeepsTheOldFile) {
  // Both sizes are above the limit of 1000 bytes set below. They differ in where the failure
  // strikes.
  for (size_t newSize : {size_t{3000}, size_t{20000}}) {  // fails in the commit's flush / in a write
    SCOPED_TRACE(newSize);
    TempDir dir;
    std::string old;
    for (int i = 0; i < 400; i++) old += std::to_string(i * 7) + "\r\nold name\r\n\r\n";
    dir.Write("Tazvik.HiS", old);
    std::string path = dir.path + "/Tazvik.HiS";
    std::string marker = dir.path + "/exit-ran";
    // Static, so that the lambda given to RtAddExitProc can reach it without a capture. It is
    // assigned on each round because a static is initialised only once.
    static std::string markerPath;
    markerPath = marker;
    std::string out;
    int code = RunChild(
        [&] {
          RtAddExitProc([] {
            // The marker stays empty, so creating it is not stopped by the file size limit.
            int fd = open(markerPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) close(fd);
          });
          // By default this signal kills the process at the limit. Ignored, it lets write fail
          // with EFBIG, which is the error under test.
          signal(SIGXFSZ, SIG_IGN);
          // Set in the child, so the test program keeps its own limit. It applies to files and not
          // to the pipe, so the report still gets out.
          rlimit limit{1000, 1000};
          setrlimit(RLIMIT_FSIZE, &limit);
          RtOutFile f;
          RtCreateReplacing(f, path.c_str());
          std::string data(newSize, 'n');
          RtWrite(f, data.data(), data.size());
          RtCommit(f);
          // Reached only if neither the write nor the commit ended the program; 0 then differs
          // from the expected code.
          _exit(0);
        },
        out);
    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(out, "Runtime error " + std::to_string(EFBIG) + "\r\n");
    EXPECT_EQ(dir.Read("Tazvik.HiS"), old);
    EXPECT_TRUE(dir.Exists("exit-ran"));
    // Removed first, so that the listing shows whether a temporary file was left behind.
    unlink(marker.c_str());
    EXPECT_EQ(DirEntries(dir.path), std::vector<std::string>{"Tazvik.HiS"});
  }
}

TEST(RtOutFile, CreateFailureIsFatal) {
  TempDir dir;
  std::string bad = dir.path + "/no-such-dir/file";
  // The replacing form has to fail at creation as well: its temporary file belongs beside the
  // target, in a directory that does not exist.
  for (bool replacing : {false, true}) {
    std::string out;
    int code = RunChild(
        [&] {
          RtOutFile f;
          if (replacing) {
            RtCreateReplacing(f, bad.c_str());
          } else {
            RtCreate(f, bad.c_str());
          }
          _exit(0);
        },
        out);
    EXPECT_EQ(code, ENOENT) << replacing;
    EXPECT_EQ(out, "Runtime error " + std::to_string(ENOENT) + "\r\n") << replacing;
  }
}

// ---------------------------------------------------------------- program end

static std::string gOrderFile;
// Opens, appends and closes on every call, so the letters stand in the order of the calls and
// nothing waits in a buffer when the process ends.
static void AppendMark(char c) {
  int fd = open(gOrderFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, &c, 1);
  (void)ignored;
  close(fd);
}
static void MarkA() { AppendMark('A'); }
static void MarkB() { AppendMark('B'); }
static void MarkC() { AppendMark('C'); }
// Reports while the exit procedures run, before the fatal report.
static void MarkStdout() {
  // Goes straight to descriptor 1, past stdio, so its place before or after the report is the true
  // order.
  ssize_t ignored = write(1, "proc\r\n", 6);
  (void)ignored;
}

TEST(RtProgramEnd, FatalRunsExitProcsThenReports) {
  TempDir dir;
  // Set before the fork, so the child inherits the path.
  gOrderFile = dir.path + "/order";
  std::string out;
  int code = RunChild(
      [] {
        RtAddExitProc(MarkA);
        RtAddExitProc(MarkStdout);
        RtAddExitProc(MarkB);
        RtAddExitProc(MarkC);
        RtFatal(kRtErrorBadNumber);
      },
      out);
  EXPECT_EQ(code, 106);
  EXPECT_EQ(out, "proc\r\nRuntime error 106\r\n");
  // Last added runs first: A, B, C were added in that order and leave CBA. The fatal end goes
  // through the same chain as a normal one.
  EXPECT_EQ(dir.Read("order"), "CBA");
}

TEST(RtProgramEnd, ExitRunsExitProcsOnceWithoutReport) {
  TempDir dir;
  gOrderFile = dir.path + "/order";
  std::string out;
  int code = RunChild(
      [] {
        RtAddExitProc(MarkA);
        RtAddExitProc(MarkB);
        // The state must not read as exiting merely because procedures were added; 90 would show
        // that.
        if (RtExiting()) _exit(90);
        RtExit(3);
      },
      out);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(out, "");
  // One letter per procedure: a second run of the chain would leave more than BA.
  EXPECT_EQ(dir.Read("order"), "BA");
}

#ifndef TAZVIK_SANITIZED
TEST(RtProgramEnd, HeapExhaustionIsError203) {
  std::string out;
  int code = RunChild(
      [] {
        // Without a handler operator new would throw bad_alloc; with it the failure becomes a
        // fatal end with code 203.
        RtInstallNewHandler();
        // An explicit call: a new-expression may be optimised away.
        volatile size_t huge = size_t{1} << 50;
        void* p = ::operator new(huge);
        // Not reached when the handler ends the program. 1 would mean the memory was granted, and
        // 2 that a null pointer came back.
        _exit(p != nullptr ? 1 : 2);
      },
      out);
  EXPECT_EQ(code, 203);
  EXPECT_EQ(out, "Runtime error 203\r\n");
}
#endif

// ---------------------------------------------------------------- locking

TEST(RtLock, SecondProcessWaitsForTheFirst) {
  TempDir dir;
  std::string lockName = dir.path + "/Tazvik.Lck";
  std::string marker = dir.path + "/child-has-lock";
  // The start signal: the child waits on this pipe until the parent holds the lock.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  fflush(nullptr);
  // The child starts before the lock is taken, so it shares nothing of it.
  pid_t pid = fork();
  if (pid == 0) {
    // With its copy of the write end closed, the child reads end of file and leaves with 3 if the
    // parent goes away without sending the byte.
    close(go[1]);
    char c;
    if (read(go[0], &c, 1) != 1) _exit(3);
    int l = RtLock(lockName.c_str());
    int fd = open(marker.c_str(), O_WRONLY | O_CREAT, 0644);
    close(fd);
    RtUnlock(l);
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  close(go[0]);
  int lock = RtLock(lockName.c_str());
  ASSERT_GE(lock, 0);
  // Sent only after the lock is held; earlier, the child could have taken it first.
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  // Whatever the timing, the child cannot get past RtLock while we hold it.
  usleep(200 * 1000);
  EXPECT_FALSE(dir.Exists("child-has-lock"));
  RtUnlock(lock);
  int status = -1;
  // Waits up to 10 seconds, 1000 times 10 ms, so a lock that is never passed on fails the test
  // instead of hanging it.
  for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; i++) usleep(10 * 1000);
  // A status still at -1 does not read as a normal exit, so a child that is still blocked is
  // killed and reaped here.
  if (!WIFEXITED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(dir.Exists("child-has-lock"));
}

// Two processes each add 1 to a counter file many times with a slow
// read-modify-write; under the lock no increment is lost.
TEST(RtLock, ContendingProcessesSerialise) {
  TempDir dir;
  std::string lockName = dir.path + "/Tazvik.Lck";
  std::string counter = dir.path + "/counter";
  dir.Write("counter", "0");
  const int kRounds = 40;
  auto work = [&] {
    for (int i = 0; i < kRounds; i++) {
      // Held from before the read until after the write is closed. Locking the two separately
      // would let both processes start from the same value.
      int l = RtLock(lockName.c_str());
      // Zeroed and read one byte short, so atoi finds a terminator.
      char buf[32] = {};
      int fd = open(counter.c_str(), O_RDONLY);
      ssize_t got = read(fd, buf, sizeof buf - 1);
      close(fd);
      // A failed read throws the total far off, so it cannot pass for a valid count.
      int value = got > 0 ? atoi(buf) : -1000;
      // Widens the gap between read and write, so that without the lock the processes would be
      // likely to overwrite each other's increments.
      usleep(1000);
      std::string next = std::to_string(value + 1);
      // From here until the write the file is empty; the lock also keeps the other process from
      // reading it in that state.
      fd = open(counter.c_str(), O_WRONLY | O_TRUNC);
      ssize_t put = write(fd, next.data(), next.size());
      (void)put;
      close(fd);
      RtUnlock(l);
    }
  };
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    work();
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  // The parent runs its rounds while the child runs its own, which is what makes them contend.
  work();
  int status = -1;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // 40 rounds in each of two processes make 80; every lost increment would leave the count lower.
  EXPECT_EQ(dir.Read("counter"), std::to_string(2 * kRounds));
}
