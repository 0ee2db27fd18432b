#!/usr/bin/env node
// What a real terminal (xterm.js, the emulator inside many web and desktop
// terminals) shows for a byte stream the door sends: the final screen as
// text, optionally with PC attribute bytes and the cursor, in the same
// format the tests dump the door's own console in.
//
//   node ansi-screen.js [--attrs] [--cols N] [--rows N]
//                       [--wrap pending|immediate] [--xterm] [--ctrl-glyphs]
//                       [FILE|-]
//
// Bytes 0x80-0xFF are code page 437 glyphs, never C1 controls. By default
// two ANSI-BBS habits are applied on top of xterm: ESC[2J also homes the
// cursor, and ESC[s / ESC[u keep the position only. --xterm drops them.
// --wrap immediate moves the cursor to the next row as soon as a glyph
// lands in the last column (a PC console does), instead of at the next
// glyph. --ctrl-glyphs shows the control bytes a PC console draws as
// glyphs. Exit 0 ok, 1 error (no input, emulator missing), 2 bad usage.
'use strict';

const fs = require('fs');
const path = require('path');

const CP437_HIGH =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»' +
  '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
  'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
const CP437_LOW = '\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼';
// Control bytes a PC console draws; NUL, BEL, BS, HT, LF, FF, CR and ESC
// keep their meaning.
const GLYPH_CONTROLS = new Set([0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0b, 0x7f]);
for (let b = 0x0e; b <= 0x1a; b++) GLYPH_CONTROLS.add(b);
for (let b = 0x1c; b <= 0x1f; b++) GLYPH_CONTROLS.add(b);
// ANSI colour number to PC colour number (red and blue swap places).
const ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7];

function usage(message) {
  if (message) process.stderr.write('ansi-screen: ' + message + '\n');
  process.stderr.write(
    'usage: ansi-screen.js [--attrs] [--cols N] [--rows N] [--wrap pending|immediate] [--xterm] [--ctrl-glyphs] [FILE|-]\n');
  process.exit(2);
}

function parseArgs(argv) {
  const opts = { attrs: false, cols: 80, rows: 25, wrap: 'pending', bbs: true, ctrlGlyphs: false, file: '-' };
  const number = (s) => {
    const n = Number(s);
    if (!Number.isInteger(n) || n < 1 || n > 1000) usage('bad number: ' + s);
    return n;
  };
  let fileSeen = false;
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--attrs') opts.attrs = true;
    else if (a === '--xterm') opts.bbs = false;
    else if (a === '--ctrl-glyphs') opts.ctrlGlyphs = true;
    else if (a === '--cols') opts.cols = number(argv[++i]);
    else if (a === '--rows') opts.rows = number(argv[++i]);
    else if (a === '--wrap') {
      opts.wrap = argv[++i];
      if (opts.wrap !== 'pending' && opts.wrap !== 'immediate') usage('bad wrap mode: ' + opts.wrap);
    } else if (a === '-h' || a === '--help') usage();
    else if (a.startsWith('--')) usage('unknown option ' + a);
    else if (fileSeen) usage('more than one input');
    else { opts.file = a; fileSeen = true; }
  }
  return opts;
}

// The emulator: a local install, ANSI_SCREEN_XTERM, or npm's global folder.
function loadXterm() {
  const tries = [];
  if (process.env.ANSI_SCREEN_XTERM) tries.push(process.env.ANSI_SCREEN_XTERM);
  tries.push('@xterm/headless');
  tries.push(path.join(path.dirname(process.execPath), '..', 'lib', 'node_modules', '@xterm', 'headless'));
  tries.push('/usr/local/lib/node_modules/@xterm/headless', '/usr/lib/node_modules/@xterm/headless');
  for (const t of tries) {
    try {
      return require(t);
    } catch (e) { /* next place */ }
  }
  process.stderr.write('ansi-screen: @xterm/headless not found (npm install -g @xterm/headless@6.0.0)\n');
  process.exit(1);
}

function decode(bytes, ctrlGlyphs) {
  let s = '';
  for (const b of bytes) {
    if (b >= 0x80) s += CP437_HIGH[b - 0x80];
    else if (ctrlGlyphs && GLYPH_CONTROLS.has(b)) s += b === 0x7f ? '⌂' : CP437_LOW[b];
    else s += String.fromCharCode(b);
  }
  return s;
}

function hex2(n) {
  return n.toString(16).toUpperCase().padStart(2, '0');
}

// The PC attribute of a cell, or null for a colour no PC can show.
function pcAttribute(cell) {
  let fg = 7;
  if (cell.isFgPalette()) {
    const c = cell.getFgColor();
    if (c > 15) return null;
    fg = ANSI_TO_PC[c & 7] | (c >= 8 ? 8 : 0);
  } else if (cell.isFgRGB()) {
    return null;
  }
  let bg = 0;
  if (cell.isBgPalette()) {
    const c = cell.getBgColor();
    if (c > 7) return null;
    bg = ANSI_TO_PC[c];
  } else if (cell.isBgRGB()) {
    return null;
  }
  if (cell.isInverse()) {
    const t = fg & 7;
    fg = (fg & 8) | bg;
    bg = t;
  }
  if (cell.isBold()) fg |= 8;
  return fg | (bg << 4) | (cell.isBlink() ? 0x80 : 0);
}

function main() {
  const opts = parseArgs(process.argv.slice(2));
  let bytes;
  try {
    bytes = fs.readFileSync(opts.file === '-' ? 0 : opts.file);
  } catch (e) {
    process.stderr.write('ansi-screen: cannot read ' + opts.file + ': ' + e.message + '\n');
    process.exit(1);
  }
  if (bytes.includes(0x16) || bytes.includes(0x19)) {
    process.stderr.write('ansi-screen: warning: AVATAR codes (0x16/0x19) are not interpreted\n');
  }

  const { Terminal } = loadXterm();
  const term = new Terminal({ cols: opts.cols, rows: opts.rows, scrollback: 0, allowProposedApi: true,
                              logLevel: 'off' });
  const buffer = () => term.buffer.active;
  // Byte by byte through the emulator's own parser, so that the cursor can
  // be looked at right after each byte: that is where the BBS habits and
  // the immediate wrap act.
  const feed = (s) => term._core.writeSync(s);

  let after = null;  // what to send once the current byte is parsed
  let saved = null;
  if (opts.bbs) {
    term.parser.registerCsiHandler({ final: 'J' }, (params) => {
      if (params.length === 1 && params[0] === 2) after = '\x1b[H';
      return false;  // xterm still erases
    });
    term.parser.registerCsiHandler({ final: 's' }, (params) => {
      if (params.length > 1 || params[0]) return false;
      saved = { x: term._core.buffer.x, y: term._core.buffer.y };
      return true;
    });
    term.parser.registerCsiHandler({ final: 'u' }, (params) => {
      if (params.length > 1 || params[0]) return false;
      // The position as it was, a pending wrap included; no public call
      // can put the cursor there.
      const to = saved || { x: 0, y: 0 };
      term._core.buffer.x = to.x;
      term._core.buffer.y = to.y;
      return true;
    });
  }

  for (const ch of decode(bytes, opts.ctrlGlyphs)) {
    feed(ch);
    if (after !== null) {
      const s = after;
      after = null;
      feed(s);
    }
    // The cursor sits past the last column only right after a glyph there.
    if (opts.wrap === 'immediate' && buffer().cursorX >= opts.cols) feed('\r\n');
  }

  const out = [];
  const buf = buffer();
  const cell = buf.getNullCell();
  for (let y = 0; y < opts.rows; y++) {
    const line = buf.getLine(buf.baseY + y);
    let text = '';
    for (let x = 0; x < opts.cols; x++) {
      const c = line && line.getCell(x, cell);
      text += (c && c.getChars()) || ' ';
    }
    out.push(text);
  }
  if (opts.attrs) {
    for (let y = 0; y < opts.rows; y++) {
      const line = buf.getLine(buf.baseY + y);
      let attrs = '';
      for (let x = 0; x < opts.cols; x++) {
        const a = line ? pcAttribute(line.getCell(x, cell)) : 7;
        attrs += a === null ? '??' : hex2(a);
      }
      out.push(attrs);
    }
    out.push('cursor ' + (Math.min(buf.cursorX, opts.cols - 1) + 1) + ' ' + (buf.cursorY + 1));
  }
  process.stdout.write(out.join('\n') + '\n');
}

main();
