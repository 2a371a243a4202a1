#pragma once

#include "model/PriorityMutex.h"

// Guards the pattern list, every pattern's track list and the song against the
// real-time side, which holds it for the whole of every block. Take it before a
// track's render lock, never after.
extern RecursivePriorityMutex trackLock;
