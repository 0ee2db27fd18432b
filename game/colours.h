// The game's colours, named for what they paint.
#pragma once
#include "text/codes.h"

constexpr uint8_t kColorField = kLightCyan;  // walls and the open field
constexpr uint8_t kColorFood = kLightRed;
constexpr uint8_t kColorSnake = kWhite;
constexpr uint8_t kColorPrompt = PcAttr(kBlack, kCyan);  // the quit prompt
constexpr uint8_t kColorWarning = kYellow;                // the time-left notices
constexpr uint8_t kColorNotice = kWhite;                  // the time-up notice
constexpr uint8_t kColorScreen = kLightCyan;  // a screen file before its own codes
constexpr uint8_t kColorScoreBox = PcAttr(kWhite, kCyan);
constexpr uint8_t kColorScoreBoxKey = PcAttr(kYellow, kCyan);
constexpr uint8_t kColorResultBox = PcAttr(kBlack, kGreen);
constexpr uint8_t kColorResultTitle = PcAttr(kYellow, kGreen);
constexpr uint8_t kColorResultValue = PcAttr(kWhite, kGreen);
constexpr uint8_t kColorResultKey = PcAttr(kMagenta, kGreen);
constexpr uint8_t kColorNamePrompt = kLightGreen;
constexpr uint8_t kColorName = kWhite;
constexpr uint8_t kColorEntryOdd = kYellow;  // places 1, 3, 5 ...
constexpr uint8_t kColorEntryEven = kWhite;
constexpr uint8_t kColorLeagueTitle = kLightGreen;  // the league and season over "Tazvik.Lea"
