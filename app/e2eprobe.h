#pragma once

class TForm1;

// For the end-to-end test only, when ZINTRA_E2E_LOG is set: prints the global rectangles of
// the menus, their visible items, the panels and their buttons on standard output whenever one
// changes, as lines "geom NAME x y w h" (blanks in NAME become "_"), so a script can aim a real pointer at them.
// The items of an open popup (the panels' right-click menu, a submenu) count as menu items. It
// prints the panels' first title lines in grid order ("panels T0 | T1 | ..."), and each panel's
// ranges ("range chartN XMIN XMAX YMIN YMAX", shortest exact numbers), whenever they change.
// It also prints "loading 1" and "loading 0" when a load begins and ends (the overlay and its
// Cancel button as "overlay" and "overlay-cancel"). When ZINTRA_E2E_SLOW_READ is set to a number
// of milliseconds, the loads that follow are read in small chunks, each waiting that long.
void InstallE2EProbe(TForm1& form);
