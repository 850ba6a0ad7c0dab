#pragma once
// Every key, gesture and option of the viewer in one table: the Help menu's list shows it and a
// test checks the README's list against it. A feature that adds a key adds its row here.

#include <vector>

struct TKeyEntry {
    const char* keys;  // as the user presses them, for example "Ctrl+O" or "Shift+wheel"
    const char* what;  // what it does, one short sentence
};

const std::vector<TKeyEntry>& KeysAndMouse();
