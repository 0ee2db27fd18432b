// The line editor the hall of fame takes a caller's name with: keys from
// the door's queue, echo through DoorWrite. Main thread only.
// Can end the program (exit code 1) as DoorReadKey and DoorWrite can: the
// caller gone, silent past the key time-out, or not reading.
#pragma once
#include <cstdint>

#include "text/text.h"

// Edits the text with echo until CR, ESC (text restored) or abort: printable
// keys are added up to max characters, BS takes the last one back. An
// offered text (a name the BBS knows) is replaced by the first printable
// key; a BS first edits it instead.
void DoorReadLine(Text& text, int16_t max, bool offered = false);
