#pragma once

class TForm1;

// For the end-to-end test only, when ZINTRA_E2E_LOG is set: prints the global rectangles of
// the menus, their visible items, the panels and their buttons on standard output whenever one
// changes, as lines "geom NAME x y w h" (blanks in NAME become "_"), so a script can aim a real pointer at them.
void InstallE2EProbe(TForm1& form);
