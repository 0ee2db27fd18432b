// The bytes and colours every layer speaks: the control codes the door sends
// and reads, and the PC colour attribute (foreground in bits 0-3, background
// in bits 4-6, blink in bit 7) with its mapping to ANSI colour numbers.
#pragma once
#include <cstdint>

// Control codes, by their ASCII names.
constexpr uint8_t kNul = 0x00;
constexpr uint8_t kCtrlA = 0x01;  // AVATAR: the colour and attribute commands
constexpr uint8_t kBel = 0x07;
constexpr uint8_t kBs = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kFf = 0x0C;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kDle = 0x10;  // AVATAR: the next byte is literal
constexpr uint8_t kSyn = 0x16;  // AVATAR: a command follows
constexpr uint8_t kEm = 0x19;   // AVATAR: repeat a character
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDel = 0x7F;

// The sixteen PC colours, in the order of their attribute bits.
enum PcColour : uint8_t {
  kBlack,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGray,
  kDarkGray,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite,
};

constexpr uint8_t kAttrBright = 0x08;  // in the foreground nibble
constexpr uint8_t kAttrBlink = 0x80;

// A colour attribute from a foreground (0-15) and a background (0-7).
constexpr uint8_t PcAttr(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4));
}
constexpr uint8_t PcBackground(uint8_t attr) { return (attr >> 4) & 0x07; }

// ANSI numbers the colours red-green-blue from bit 0, the PC blue-green-red:
// the same table converts either way.
constexpr uint8_t kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
