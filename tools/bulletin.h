// The hall of fame outside the door: after every change to the table,
// three bulletins beside it for the BBS's menus and its web site, each
// written whole and put in place at once:
//   Tazvik-fame.ans   code page 437 with ANSI codes, 80x25, never scrolls
//   Tazvik-fame.txt   plain text, code page 437, CR LF line ends
//   Tazvik-fame.html  one self-contained UTF-8 page
// The .ans and the .html are the hall-of-fame screen with the fifteen
// entries over it, as a caller sees it (no entry blinking, no "Press any
// key"); the .txt is the list alone. Writing them never ends the process: a bulletin that
// cannot be written is left as it was.
#pragma once
#include <functional>
#include <string>

#include "console/console.h"
#include "game/highscore.h"

constexpr const char* kBulletinAns = "Tazvik-fame.ans";
constexpr const char* kBulletinText = "Tazvik-fame.txt";
constexpr const char* kBulletinHtml = "Tazvik-fame.html";

// The hall of fame of dir's "Tazvik.Fam" with the entries drawn over it
// (a title instead when the screen is missing), on the console model.
void BulletinPicture(const HighScoreTable& table, const std::string& dir, ConsoleSnapshot& shot);
// Any screen file of dir (name) drawn as the game shows it, with draw's
// entries over it; a title on a plain screen when the file is missing.
void BulletinScreenPicture(const std::string& dir, const char* name, const char* title,
                           const std::function<void()>& draw, ConsoleSnapshot& shot);
// One place of a list bulletin: " 1.      1234  Name", a score only when
// above 0, blanks at the end dropped, control bytes shown as blanks.
std::string BulletinEntryLine(int place, int32_t score, const Text30& name);
// Code page 437 text with control bytes shown as blanks.
std::string BulletinPlain(const uint8_t* bytes, int count);
// Replaces dir's file name with the bytes, whole; false when it cannot.
bool BulletinReplace(const std::string& dir, const char* name, const std::string& bytes);
// The picture as ANSI codes: explicit positions, full colour codes, the
// bottom-right cell never written; control glyphs become blanks.
std::string BulletinAns(const ConsoleSnapshot& shot);
std::string BulletinText(const HighScoreTable& table);
std::string BulletinHtml(const HighScoreTable& table, const ConsoleSnapshot& shot);
// Writes the three into dir; false when one of them could not be written
// (the others still are). The .ans carries a SAUCE record (text/sauce.h)
// with bbs, the BBS's name where it is known, as its group.
bool BulletinWriteAll(const HighScoreTable& table, const std::string& dir, const char* bbs = "");
// The door's follow-up to a table rewrite: the three beside the table's
// real file (the target of a symlinked "Tazvik.HiS"), drawn from the
// current directory's screen. What could not be written and why, as one
// line for the sysop's log; "" when all three were.
std::string BulletinWriteBeside(const HighScoreTable& table, const char* bbs = "");
