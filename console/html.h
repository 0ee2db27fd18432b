// Pictures of the console model as HTML: a self-contained UTF-8 page (no
// scripts, nothing loaded from elsewhere) holding any number of 80x25
// screens. Each cell is a fixed box in its PC colours with its code page
// 437 glyph, so the grid stays regular whatever font the reader has;
// blinking cells blink by a CSS animation. A page opened at "#id" of one
// of its screens shows that screen alone at the top left corner, which is
// how the pictures of the game are taken. Pure: no I/O.
#pragma once
#include <cstdint>
#include <string>

#include "console/console.h"

// One cell on the page, in CSS pixels.
constexpr int kHtmlCellWidth = 10;
constexpr int kHtmlCellHeight = 19;

// The 16 PC colours as 0xRRGGBB, in attribute order.
extern const uint32_t kHtmlPalette[16];

// Everything before the first screen: doctype, head with the style (and
// what head adds to it), body.
std::string ConsoleHtmlPageStart(const std::string& title, const std::string& head = "");
std::string ConsoleHtmlPageEnd();
// One screen as a section with the given id and heading.
std::string ConsoleHtmlScreen(const ConsoleSnapshot& shot, const std::string& id, const std::string& heading);
// Text made safe for element content and attribute values.
std::string ConsoleHtmlEscape(const std::string& text);
// Code page 437 bytes as UTF-8.
std::string ConsoleUtf8(const uint8_t* bytes, size_t count);
