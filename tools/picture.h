// Pictures of what a caller would see, drawn by the game's own drawing
// through the mirror onto the console model, with nothing sent on the
// connection and the local screen left as it was. The one way to draw off
// screen: the checker, the previews and the bulletins all come here.
#pragma once
#include <functional>

#include "console/console.h"

// Clears the model (light grey on black), runs draw with the door set
// aside for it (DoorBeginOffScreen: ANSI to a fresh mirror, nothing to the
// caller) and takes the result into shot (shot.scrolls: how often the
// drawing scrolled the window). Then the console's and the door's records
// are put back whole, a quit answered inside draw included. Draw must not sleep while the local screen is shown: an
// idle moment repaints it from the model. Never ends the program itself;
// draw may, through the calls it makes.
void PictureDraw(const std::function<void()>& draw, ConsoleSnapshot& shot);
