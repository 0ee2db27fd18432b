// The SAUCE record that ANSI art carries at its end, for BBS software and
// art viewers: an end-of-file byte (0x1A), then 128 bytes: "SAUCE00", the
// title (35), author (20) and group (20) padded with blanks, the date
// CCYYMMDD, the size of the art before the end-of-file byte (4, little
// endian), data type 1 (character) and file type 1 (ANSi), the width and
// height (2 each), two unused numbers, no comment lines, the flags (iCE
// colour off: blinking stays blinking) and the font name padded with NULs.
// Every .ans the programs write goes through SauceAppend.
#pragma once
#include <cstdint>
#include <string>

constexpr int kSauceSize = 128;

struct SauceInfo {
  const char* title = "";
  const char* author = "";
  const char* group = "";
  char date[9] = "";  // CCYYMMDD
  uint16_t columns = 80;
  uint16_t rows = 25;
};

// The end-of-file byte and the record for art of artSize bytes. Control
// bytes in the texts (a BBS's name from a drop file) become blanks; a
// text longer than its field is cut.
std::string SauceRecord(const SauceInfo& info, uint32_t artSize);
// Today's date as the record takes it.
void SauceToday(char (&date)[9]);
// The UTC date of a moment (seconds since 1970) as the record takes it.
void SauceDateOf(int64_t seconds, char (&date)[9]);
// The art with the record after it, dated today.
std::string SauceAppend(const std::string& art, const char* title, const char* group);
// The same with the date given: files that must be the same bytes on
// every BBS take theirs from what they show, not from the clock.
std::string SauceAppendOn(const std::string& art, const char* title, const char* group, const char (&date)[9]);
