/*
 * Defines the shared instance; a reset assigns a fresh Global, restoring its member initialisers.
 */
#include "common/global.h"

Global global;

void resetGlobals() { global = Global{}; }
