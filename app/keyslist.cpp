/*
 * Holds the viewer's help text for keys and gestures as plain pairs of strings behind one
 * accessor; nothing here binds a key, so a changed row alters what is described and not what the
 * program does.
 */
#include "app/keyslist.h"

// The first call builds the vector and later calls return that same object, so a caller may keep
// the reference, and the pointers in its rows, while the program runs.
const std::vector<TKeyEntry>& KeysAndMouse()
{
    // Rows stay in the order written here. A comma in the first string separates keys that share a
    // row, and the description names their effects in the same order: in "Left, Right", Left goes
    // to the previous sample and Right to the next. Some descriptions contain "…", which is not
    // ASCII, so code that turns them into a QString must not read them as Latin-1.
    static const std::vector<TKeyEntry> keys = {
        {"Ctrl+O", "File|Load: open a file"},
        {"F5", "load the current file again"},
        {"Ctrl+Q", "close Zintra"},
        {"Left drag to the right", "zoom into the dragged rectangle"},
        {"Left drag to the left", "back to the full view"},
        {"Right drag", "shift the graph"},
        {"Wheel", "zoom in or out around the pointer"},
        {"Ctrl+wheel", "zoom the X axis only"},
        {"Shift+wheel", "zoom the Y axis only"},
        {"Double-click", "back to the graph's full range"},
        {"Drop a file", "load it, as File|Load does"},
        {"Shift+drop a file", "add it to compare with the file shown, as File|Add file to compare… does"},
        {"Ctrl+L", "View|Logarithmic X axis on every panel"},
        {"Ctrl+Shift+L", "View|Logarithmic Y axis on the panel under the pointer"},
        {"Right click", "menu of that panel: its logarithmic axes, Axis ranges…, Trace style…, Legend, Move trace to panel, New panel from trace"},
        {"Ctrl+E", "View|Engineering labels: ticks with SI prefixes (200m, 1.5k)"},
        {"Ctrl+K", "View|Link X axes: zoom and pan every panel's X together"},
        {"Alt+Left", "View|Back: the panel under the pointer to its view before the last zoom, pan, wheel, typed range or full view"},
        {"Alt+Right", "View|Forward: the panel under the pointer to the view Back left"},
        {"Drag a panel's title", "move the panel to the place of the panel it is dropped on"},
        {"Ctrl+F", "Tools|Signals: the signal browser; type to filter, untick to hide, drag signals onto a panel or onto empty space"},
        {"Ctrl+C", "copy the panel under the pointer to the clipboard, as an image and as SVG (a focused table or text field copies its own: the measurement table, clicked, copies itself as tab-separated text)"},
        {"A, B", "put cursor A or B at the pointer's X (Tools|Cursors shows the measurement table)"},
        {"Drag a cursor line", "move that cursor"},
        {"Left, Right", "move the cursor moved last to the previous or next X sample"},
        {"Shift+A, Shift+B", "put level cursor yA or yB at the pointer's Y on the panel under it"},
        {"Ctrl+Left, Ctrl+Right", "move the cursor moved last to the trace's previous or next peak or trough"},
        {"Ctrl+Shift+Left, Ctrl+Shift+Right", "move the cursor moved last to the trace's previous or next crossing of the level cursor placed last"},
        {"Esc", "remove both cursors (while a file loads: cancel the load, the window stays as it was)"},
        {"Shift+File|Load", "of the raw file shown: choose which of its plots to show"},
    };
    return keys;
}
