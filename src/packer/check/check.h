#pragma once
// dvpack --check: a dry run. Looks at the data directory as a run would,
// under its lock taken without waiting, and prints on standard output what
// a run would do. Changes nothing and shows no screen.

// The exit code a run would give: 0 when it would complete with no error
// line, 1 when only with error lines it goes on after, else that of the
// failure that would stop it; 10 at once while another run holds the lock.
int checkDataDirectory();
