// HTML pictures of the console model.
#include "console/html.h"

#include <cstdio>

const uint32_t kHtmlPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

static std::string Hex(uint32_t rgb) {
  char s[8];
  snprintf(s, sizeof s, "#%06X", static_cast<unsigned>(rgb));
  return s;
}

// Cells are flex items of a fixed size, clipped, so a glyph that comes
// from a fallback font of another width cannot push the grid apart.
static std::string Style() {
  const std::string w = std::to_string(kHtmlCellWidth) + "px";
  const std::string h = std::to_string(kHtmlCellHeight) + "px";
  std::string css =
      "html{background:#1c1c1c;color:#d0d0d0;font:15px/1.4 sans-serif}"
      "body{margin:16px}"
      "h1{font-size:20px;margin:0 0 8px}h2{font-size:16px;margin:16px 0 6px}"
      "a{color:#8cf}ul{margin:4px 0}"
      "section{margin:0}"
      ".tz{width:" + std::to_string(kHtmlCellWidth * kConsoleColumns) + "px;height:" +
      std::to_string(kHtmlCellHeight * kConsoleRows) +
      "px;overflow:hidden;background:#000;"
      "font:16.6px/" + h + " \"DejaVu Sans Mono\",\"Liberation Mono\",\"Courier New\",monospace}"
      ".tz div,.tz span{display:flex;height:" + h + "}"
      ".tz i{flex:none;width:" + w + ";height:" + h +
      ";overflow:hidden;font-style:normal;text-align:center;white-space:pre}"
      // Block glyphs are painted in the cell's foreground colour, not
      // drawn by a font, so walls and pictures of blocks have no seams.
      ".tz .B{background:currentColor}"
      ".tz .T{background:linear-gradient(currentColor 50%,transparent 50%)}"
      ".tz .L{background:linear-gradient(transparent 50%,currentColor 50%)}"
      ".tz .W{background:linear-gradient(90deg,currentColor 50%,transparent 50%)}"
      ".tz .E{background:linear-gradient(90deg,transparent 50%,currentColor 50%)}"
      ".tz .S1{background:color-mix(in srgb,currentColor 25%,transparent)}"
      ".tz .S2{background:color-mix(in srgb,currentColor 50%,transparent)}"
      ".tz .S3{background:color-mix(in srgb,currentColor 75%,transparent)}"
      ".tz .k i{animation:tzk 1s step-end infinite}"
      "@keyframes tzk{50%{color:transparent}}"
      // Opened at one screen's id: that screen alone, at the corner.
      "body:has(section:target){margin:0}"
      "body:has(section:target)>:not(section:target),section:target h2{display:none}";
  for (int i = 0; i < 16; i++) css += ".f" + std::to_string(i) + "{color:" + Hex(kHtmlPalette[i]) + "}";
  for (int i = 0; i < 8; i++) css += ".b" + std::to_string(i) + "{background:" + Hex(kHtmlPalette[i]) + "}";
  return css;
}

std::string ConsoleHtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string ConsoleUtf8(const uint8_t* bytes, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; i++) out += ConsoleGlyph(bytes[i]);
  return out;
}

std::string ConsoleHtmlPageStart(const std::string& title, const std::string& head) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
         ConsoleHtmlEscape(title) + "</title>\n<style>" + Style() + "</style>\n" + head + "</head>\n<body>\n";
}

std::string ConsoleHtmlPageEnd() { return "</body>\n</html>\n"; }

// The class of a block glyph's painting, or null for a font glyph.
static const char* BlockClass(uint8_t ch) {
  switch (ch) {
    case 0xB0: return "S1";
    case 0xB1: return "S2";
    case 0xB2: return "S3";
    case 0xDB: return "B";
    case 0xDC: return "L";
    case 0xDD: return "W";
    case 0xDE: return "E";
    case 0xDF: return "T";
    default: return nullptr;
  }
}

static std::string RunOpen(uint8_t attr) {
  std::string s = "<span class=\"f" + std::to_string(attr & 0x0F) + " b" + std::to_string((attr >> 4) & 7);
  if (attr & 0x80) s += " k";
  return s + "\">";
}

std::string ConsoleHtmlScreen(const ConsoleSnapshot& shot, const std::string& id, const std::string& heading) {
  std::string out = "<section id=\"" + ConsoleHtmlEscape(id) + "\">\n<h2>" + ConsoleHtmlEscape(heading) +
                    "</h2>\n<div class=\"tz\" role=\"img\" aria-label=\"" + ConsoleHtmlEscape(heading) + "\">\n";
  for (int y = 0; y < kConsoleRows; y++) {
    out += "<div>";
    int x = 0;
    while (x < kConsoleColumns) {
      uint8_t attr = shot.cells[y][x].attr;
      out += RunOpen(attr);
      for (; x < kConsoleColumns && shot.cells[y][x].attr == attr; x++) {
        uint8_t ch = shot.cells[y][x].ch;
        if (const char* block = BlockClass(ch)) {
          out += "<i class=\"";
          out += block;
          out += "\"></i>";
          continue;
        }
        out += "<i>";
        std::string glyph = ConsoleGlyph(ch);
        out += glyph == " " ? glyph : ConsoleHtmlEscape(glyph);
        out += "</i>";
      }
      out += "</span>";
    }
    out += "</div>\n";
  }
  return out + "</div>\n</section>\n";
}
