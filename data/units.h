#pragma once
// The unit a vector's values are in, which puts vectors of one unit on one Y axis and writes the
// unit after an axis' labels. A unit is its symbol ("V", "A", "Hz", "s", "dB", "°", ...); empty
// means none or unknown.
//
// A raw file says each variable's type (ngspice, Xyce and LTspice write "voltage", "current",
// "device_current", "frequency", "time", "notype", ...). A text table says nothing, so its names
// are read the way simulators write them: v(...) and V(...) volts, i(...) and I(...) amperes,
// db(...) decibels, ph(...) and phase degrees, NAME#branch amperes.

#include <QString>
#include <QStringView>

// The unit of a raw file's variable type, case folded; empty for "notype" and for a type it does
// not know.
QString UnitOfVariableType(QStringView type);

// The unit a vector's name tells; empty when it tells none.
QString UnitOfName(QStringView name);

// The unit of a vector named name whose raw variable type is type (empty for a text table). The
// functions a reader applies to complex data, db(...) and ph(...), win over the variable's type;
// a type that is given but unknown gives no unit, and no type at all falls back to the name.
QString VectorUnit(QStringView name, QStringView type);
