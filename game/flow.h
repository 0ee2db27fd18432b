// One whole game, from the opening screen to the hall of fame.
#pragma once

// Set by the entry for a demonstration run from "Tazvik.Rec".
extern bool DemoMode;

void RunGame();
