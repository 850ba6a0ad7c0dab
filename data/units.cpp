#include "data/units.h"

#include <array>
#include <utility>

namespace {

constexpr QChar kDegree{0x00B0};

// The function part of NAME(...): the letters before an opening parenthesis that the name ends
// the matching closing one of; empty when the name is not written so.
QStringView FunctionOf(QStringView name)
{
    const qsizetype open = name.indexOf(u'(');
    if (open <= 0 || !name.endsWith(u')'))
        return {};
    const QStringView function = name.left(open);
    for (const QChar c : function)
        if (!c.isLetter())
            return {};
    return function;
}

}  // namespace

QString UnitOfVariableType(QStringView type)
{
    // ngspice's and Xyce's type names, and LTspice's "device_current".
    static const std::array<std::pair<const char*, const char*>, 20> units = {{
        {"voltage", "V"},
        {"current", "A"},
        {"device_current", "A"},
        {"frequency", "Hz"},
        {"time", "s"},
        {"decibel", "dB"},
        {"phase", "\xC2\xB0"},
        {"power", "W"},
        {"impedance", "\xCE\xA9"},
        {"res-sweep", "\xCE\xA9"},
        {"admittance", "S"},
        {"capacitance", "F"},
        {"charge", "C"},
        {"temp-sweep", "\xC2\xB0" "C"},
        {"voltage-density", "V/\xE2\x88\x9AHz"},
        {"current-density", "A/\xE2\x88\x9AHz"},
        {"sqr-voltage-density", "V\xC2\xB2/Hz"},
        {"sqr-current-density", "A\xC2\xB2/Hz"},
        {"sqr-voltage", "V\xC2\xB2"},
        {"sqr-current", "A\xC2\xB2"},
    }};
    for (const auto& [name, unit] : units)
        if (type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(unit);
    return QString();
}

QString UnitOfName(QStringView name)
{
    if (name.endsWith(QLatin1String("#branch"), Qt::CaseInsensitive))
        return QStringLiteral("A");
    if (name.compare(QLatin1String("phase"), Qt::CaseInsensitive) == 0)
        return QString(kDegree);
    if (name.compare(QLatin1String("time"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("s");
    if (name.compare(QLatin1String("frequency"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Hz");
    // ngspice's vector functions (vm magnitude, vr and vi parts, vdb, vp phase, the same for
    // currents) and LTspice's device currents (Ix, Ib, Ic, Id, Ig, Is).
    static const std::array<std::pair<const char*, const char*>, 20> functions = {{
        {"v", "V"}, {"vm", "V"}, {"vr", "V"}, {"vi", "V"}, {"vdb", "dB"}, {"vp", "\xC2\xB0"},
        {"i", "A"}, {"im", "A"}, {"ir", "A"}, {"ii", "A"}, {"idb", "dB"}, {"ip", "\xC2\xB0"},
        {"ix", "A"}, {"ib", "A"}, {"ic", "A"}, {"id", "A"}, {"ig", "A"}, {"is", "A"},
        {"db", "dB"}, {"ph", "\xC2\xB0"},
    }};
    const QStringView function = FunctionOf(name);
    if (function.isEmpty())
        return QString();
    if (function.compare(QLatin1String("phase"), Qt::CaseInsensitive) == 0)
        return QString(kDegree);
    for (const auto& [prefix, unit] : functions)
        if (function.compare(QLatin1String(prefix), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(unit);
    return QString();
}

QString VectorUnit(QStringView name, QStringView type)
{
    const QStringView function = FunctionOf(name);
    if (function.compare(QLatin1String("db"), Qt::CaseInsensitive) == 0 ||
        function.compare(QLatin1String("ph"), Qt::CaseInsensitive) == 0)
        return UnitOfName(name);
    if (!type.isEmpty())
        return UnitOfVariableType(type);
    return UnitOfName(name);
}
