// The SAUCE record: fixed fields written by hand, little endian.
#include "text/sauce.h"

#include <cstring>

#include "sys/datetext.h"
#include "sys/os.h"

static void PutText(std::string& out, const char* text, size_t width, char pad) {
  size_t n = 0;
  for (; text[n] != 0 && n < width; n++) {
    uint8_t c = static_cast<uint8_t>(text[n]);
    out += c < ' ' || c == 127 ? ' ' : static_cast<char>(c);
  }
  out.append(width - n, pad);
}

static void PutNumber(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string SauceRecord(const SauceInfo& info, uint32_t artSize) {
  std::string out = "\x1a" "SAUCE00";
  PutText(out, info.title, 35, ' ');
  PutText(out, info.author, 20, ' ');
  PutText(out, info.group, 20, ' ');
  PutText(out, info.date, 8, ' ');
  PutNumber(out, artSize, 4);
  PutNumber(out, 1, 1);  // data type: character
  PutNumber(out, 1, 1);  // file type: ANSi
  PutNumber(out, info.columns, 2);
  PutNumber(out, info.rows, 2);
  PutNumber(out, 0, 4);  // two unused numbers
  PutNumber(out, 0, 1);  // comment lines
  PutNumber(out, 0, 1);  // flags: iCE colour off
  PutText(out, "IBM VGA", 22, '\0');
  return out;
}

static void DateOfStamp(const char stamp[20], char (&date)[9]) {
  memcpy(date, stamp, 4);  // YYYY-MM-DD HH:MM:SS
  memcpy(date + 4, stamp + 5, 2);
  memcpy(date + 6, stamp + 8, 2);
  date[8] = 0;
}

void SauceToday(char (&date)[9]) {
  char stamp[20];
  OsLocalStamp(stamp);
  DateOfStamp(stamp, date);
}

void SauceDateOf(int64_t seconds, char (&date)[9]) {
  char stamp[20];
  OsUtcStamp(seconds, stamp);
  DateOfStamp(stamp, date);
}

std::string SauceAppendOn(const std::string& art, const char* title, const char* group, const char (&date)[9]) {
  SauceInfo info;
  info.title = title;
  info.group = group;
  memcpy(info.date, date, sizeof info.date);
  return art + SauceRecord(info, static_cast<uint32_t>(art.size()));
}

std::string SauceAppend(const std::string& art, const char* title, const char* group) {
  char today[9];
  SauceToday(today);
  return SauceAppendOn(art, title, group, today);
}
