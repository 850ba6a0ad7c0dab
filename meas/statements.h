#pragma once
// Measurement statements as circuit netlists write them, run on a loaded table with no new
// simulation. One statement a line (a line starting with "+" continues the one before; "*"
// starts a comment line; "$" after a blank and ";" start a comment to the end of the line):
//
//   .meas tran|ac|dc NAME TRIG v1 VAL=x [TD=t] [RISE=n|FALL=n|CROSS=n|LAST] [FROM=a] [TO=b]
//                         TARG v2 VAL=y [...the same]           (either side may be AT=t)
//   .meas ... NAME WHEN v1=x|v1=v2 [TD=t] [FROM=a] [TO=b] [RISE=n|FALL=n|CROSS=n|LAST]
//   .meas ... NAME FIND v1 AT=t           .meas ... NAME FIND v1 WHEN v2=x ...
//   .meas ... NAME DERIV v1 AT=t          .meas ... NAME DERIV v1 WHEN v2=x ...
//   .meas ... NAME AVG|RMS|MIN|MAX|MIN_AT|MAX_AT|PP|INTEG v1 [FROM=a] [TO=b]
//   .meas ... NAME PARAM='expression'     (over the results of earlier statements)
//
// ".measure" and the control-block form without the dot are the same. Any value may be a
// number with a SPICE scale suffix (1u, 2.2n, 1meg), an earlier result's name, or an
// expression in quotes or braces ('t1+5n', {vdd/2}) over earlier results, in the syntax of
// computed vectors (compute/expression.h). Keywords and vector names are case-insensitive.
// Lines that are no statement (the rest of a netlist) are passed over, so a netlist can be
// read as it is.
//
// Limits: "LO=a" and "HI=b" in the comment after a statement ("... $ LO=1u HI=2u") give the
// result a pass or a fail; a simulator reading the same line takes them for a comment.
//
// The definitions are those of ngspice, so that a statement gives here what it gives there on
// the same samples: crossings counted sample by sample (a sample on the level counts as
// reaching it) and interpolated linearly; FIND ... AT linear between the two samples around
// the time; AVG, MIN, MAX and PP over the samples inside [FROM, TO], not interpolated at the
// window's ends; INTEG and RMS over the window interpolated at both ends, by Simpson's rules
// where successive steps are equal and trapezoids elsewhere; RMS divides by the window's
// length. TD holds back crossings before it; FROM and TO bound crossings as well. DERIV, which
// ngspice does not evaluate, is the slope at t of the parabola through the three samples
// around it (the two-point slope where a step repeats a time). AC vectors: v(n) is the real
// part, vr/vi/vm/vdb/vp the real and imaginary parts, magnitude, dB and phase in radians, the
// frequency read linearly.

#include "columns/columnview.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct TDataTable;

enum class TMeasAnalysis { Tran, Ac, Dc };

enum class TMeasKind {
    TrigTarg,
    When,
    FindAt,
    FindWhen,
    DerivAt,
    DerivWhen,
    Avg,
    Rms,
    Min,
    Max,
    MinAt,
    MaxAt,
    PeakToPeak,
    Integral,
    Param,
};

// A value as written: a number, or a name or expression evaluated once earlier results exist.
struct TMeasValue {
    bool Given = false;
    bool IsNumber = false;
    double Number = 0.0;
    QString Text;     // the name or expression (quotes and braces removed)
    int Column = 0;   // where it starts in the statement's line, for errors
};

inline constexpr int kMeasLast = -2;     // RISE=LAST, FALL=LAST, CROSS=LAST
inline constexpr int kMeasDefault = -1;  // none given

// One crossing condition: TRIG/TARG VECTOR VAL=..., WHEN VECTOR=VALUE or VECTOR=VECTOR2, or AT.
struct TMeasEvent {
    QString Vector;
    QString Vector2;  // the right side of WHEN when it names a vector of the data (decided on a run)
    TMeasValue Val;
    TMeasValue At;
    TMeasValue Td;
    TMeasValue From;
    TMeasValue To;
    int Rise = kMeasDefault;
    int Fall = kMeasDefault;
    int Cross = kMeasDefault;
};

struct TMeasStatement {
    int Line = 0;  // 1-based, of the statement's first line
    QString Name;
    TMeasAnalysis Analysis = TMeasAnalysis::Tran;
    TMeasKind Kind = TMeasKind::When;
    QString Vector;  // FIND, DERIV and the window functions
    TMeasValue At;   // FIND/DERIV ... AT
    TMeasValue From;
    TMeasValue To;
    TMeasEvent Trig;  // TRIG, and the WHEN of WHEN, FIND ... WHEN and DERIV ... WHEN
    TMeasEvent Targ;
    TMeasValue Expression;  // PARAM
    std::optional<double> Low;   // LO=
    std::optional<double> High;  // HI=
    int ErrorIndex = -1;  // a statement that could not be read: its entry in TMeasProgram::Errors
};

struct TMeasSyntaxError {
    int Line = 0;
    int Column = 0;
    QString Name;  // the statement's name when it was read
    QString Message;
    QString Text() const;  // "line L, column C: MESSAGE"
};

struct TMeasProgram {
    // In line order; one that could not be read stands in its place with its ErrorIndex.
    std::vector<TMeasStatement> Statements;
    std::vector<TMeasSyntaxError> Errors;
};

TMeasProgram ParseMeasurements(const QString& text);

// What statements read: names[0] and columns[0] the scale (time, frequency or the swept value),
// then one column per vector, as a table holds them.
struct TMeasData {
    QStringList Names;
    std::vector<TColumnView> Columns;
};
TMeasData MeasDataOf(const TDataTable& table);

struct TMeasResult {
    QString Name;
    int Line = 0;
    std::optional<double> Value;  // none when the measurement failed (Error says why)
    QString Error;
    std::optional<double> Low;
    std::optional<double> High;
    bool HasLimits() const { return Low || High; }
    // Within the limits: a result without a value fails any limit; one without limits passes.
    bool Pass() const;
};

// Every statement in line order, syntax errors among them (with no value and the error's text).
std::vector<TMeasResult> RunMeasurements(const TMeasProgram& program, const TMeasData& data);

// A number in SPICE's notation: digits with an optional exponent, then an optional scale suffix
// (t g meg k m u n p f, mil) and unit letters after it that are ignored ("10ns", "1kohm").
std::optional<double> ParseSpiceNumber(const QString& text);
