#include "app/keyslist.h"

const std::vector<TKeyEntry>& KeysAndMouse()
{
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
        {"Shift+File|Load", "of the raw file shown: choose which of its plots to show"},
    };
    return keys;
}
