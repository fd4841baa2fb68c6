// A platform file that reaches into the game: the layer check must refuse it.
#include "game/modes.h"
