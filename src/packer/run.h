#pragma once
// The packing run: the program's whole job, done once on the current directory.

// Finishes or undoes first what an interrupted run's journal tells, then
// packs "PLAYER.DAT" and carries the mail and marriage files along, showing
// its progress in the status window. The exit code: 1 when the run got to
// its end (also after reporting failures it went on from), else that of the
// failure that stopped it.
int packingRun();
