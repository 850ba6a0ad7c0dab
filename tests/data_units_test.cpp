// The unit of a vector: from a raw file's variable type, or from the name in a text table.
#include "data/units.h"

#include <gtest/gtest.h>

TEST(VectorUnit, ByRawTypeAndByName)
{
    const QString degree = QString::fromUtf8("\xC2\xB0");
    const struct {
        const char* name;
        const char* type;  // empty: a text table
        QString unit;
    } rows[] = {
        // A raw file's types.
        {"v(out)", "voltage", "V"},
        {"i(v1)", "current", "A"},
        {"x1.v3#branch", "current", "A"},
        {"I(R1)", "device_current", "A"},
        {"frequency", "frequency", "Hz"},
        {"time", "TIME", "s"},
        {"v(out)", "notype", ""},    // the file says none: the name does not overrule it
        {"v(out)", "strange", ""},   // a type not known: no unit rather than a guess
        {"onoise_spectrum", "voltage-density", QString::fromUtf8("V/\xE2\x88\x9AHz")},
        {"temp", "temp-sweep", degree + u'C'},
        // A complex variable's dB and phase columns keep its type but are in dB and degrees.
        {"db(v(out))", "voltage", "dB"},
        {"ph(i(v1))", "current", degree},
        // Names in a text table.
        {"v(x16.net30)", "", "V"},
        {"V(X1:X2:N3)", "", "V"},
        {"i(v.x3.vsense)", "", "A"},
        {"I(X1:V1)", "", "A"},
        {"Ix(u1:OUT)", "", "A"},
        {"v1#branch", "", "A"},
        {"db(v(out))", "", "dB"},
        {"DB(x)", "", "dB"},
        {"vdb(out)", "", "dB"},
        {"ph(v(out))", "", degree},
        {"phase", "", degree},
        {"phase(out)", "", degree},
        {"vp(out)", "", degree},
        {"vm(out)", "", "V"},
        {"Time", "", "s"},
        {"frequency", "", "Hz"},
        // Names that tell nothing.
        {"out", "", ""},
        {"vout", "", ""},
        {"v(out", "", ""},
        {"mag(v(out))", "", ""},
        {"v2(out)", "", ""},
        {"(out)", "", ""},
        {"", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " / " + row.type);
        EXPECT_EQ(VectorUnit(QString::fromUtf8(row.name), QString::fromUtf8(row.type)), row.unit);
    }
}
