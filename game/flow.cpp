#include "game/flow.h"
bool DemoMode = false;
void RunGame() {}
