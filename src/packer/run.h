#pragma once
// The packing run: the program's whole job, done once on the current directory.

#include "packer/game/marriage.h"

// Packs "PLAYER.DAT" and carries the mail and marriage files along, showing
// its progress in the status window; an interrupted run's journal has been
// dealt with before. The exit code: 1 when the run got to its end (also
// after reporting failures it went on from), else that of the failure that
// stopped it.
int packingRun();

// Tells in the status field of a marriage file that opened.
void announceMarriageFile(const MarriageFile& marriage);
