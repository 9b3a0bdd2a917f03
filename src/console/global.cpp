// The program's one screen object. The machine it reads is built on first
// use, during this construction, so it exists first and outlives it.

#include "console/screen.h"

TextScreen g_screen;
