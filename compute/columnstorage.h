#pragma once
// Storage for a new column.

#include <QtGlobal>

#include <vector>

// n zeroed doubles. Where the system offers it, a large column asks for huge pages first: its
// first touch then takes one page fault per 2 MiB instead of one per 4 KiB, which is most of the
// cost of a new column in a virtual machine (100 M points: 0.15 s instead of 0.9 s measured).
std::vector<double> NewColumn(qsizetype n);
