// Pictures of what a caller would see, drawn by the game's own drawing
// through the mirror onto the console model, with nothing sent on the
// connection and the local screen left as it was.
#pragma once
#include <functional>

#include "console/console.h"

// Clears the model (attribute 7) and the mirror's parse state, runs draw
// with the door in local ANSI mode, and takes the result into shot
// (shot.scrolls: how often the drawing scrolled the window). Then the
// console, the mirror and the door settings are put back as they were.
// Draw must not sleep while the local screen is shown: an idle moment
// repaints it from the model.
void PictureDraw(const std::function<void()>& draw, ConsoleSnapshot& shot);
