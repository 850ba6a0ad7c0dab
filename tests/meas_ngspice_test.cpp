// Measurement statements against ngspice itself (an RC step, an RLC ring, an AC low-pass and a
// DC sweep of a diode): each circuit runs once in ngspice with the
// statements in its netlist, and the statements run here on the raw file ngspice wrote must
// give what ngspice printed. NGSPICE_MEAS_PRECISION makes ngspice print WHEN, RMS, INTEG and
// PARAM results with 17 digits; a PARAM copy of every other result ("NAME_full") carries its
// value at that precision too, since FIND, AVG, MIN, MAX, PP and TRIG/TARG print 7 digits.
#include "data/spiceraw.h"
#include "meas/statements.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <ostream>

namespace {

// Label and Name have different jobs: Label ends up in the GoogleTest name, so it must be unique
// and hold only letters, digits and underscores, while Name may be free text.
struct TCircuit {
    const char* Label;  // the test's name
    // Becomes the first line of the netlist, which SPICE reads as a title. Without it the V1 line
    // would be swallowed as the title.
    const char* Name;
    // Must end with a newline, because the statements are appended directly after it.
    const char* Netlist;  // elements and the analysis
    // Words are parted by single spaces, since the test splits at each space and takes word 1 as
    // the analysis and word 2 as the result's name. PARAM may use only results that stand above
    // it.
    std::vector<const char*> Statements;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the struct's raw bytes.
void PrintTo(const TCircuit& circuit, std::ostream* os)
{
    *os << circuit.Label;
}

// ngspice's printed value of every result, in its first report.
std::map<QString, double> RunNgspice(const QDir& dir, const QByteArray& netlist, QString& log)
{
    // Keyed by lower-case name, as the test looks names up. It comes back empty when the netlist
    // can't be written or ngspice doesn't finish, and the caller treats empty as a failure.
    std::map<QString, double> printed;
    QFile file(dir.filePath(QStringLiteral("circuit.cir")));
    if (!file.open(QIODevice::WriteOnly) || file.write(netlist) != netlist.size())
        return printed;
    // Flushes the buffered netlist to disk before ngspice opens it.
    file.close();
    QProcess process;
    // Setting a process environment replaces the inherited one, so the new variable is added to a
    // copy of the system's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // 17 significant digits bring a double back unchanged, so printing adds no error to the
    // comparison.
    environment.insert(QStringLiteral("NGSPICE_MEAS_PRECISION"), QStringLiteral("16"));
    process.setProcessEnvironment(environment);
    // The netlist writes circuit.raw by a relative name. This puts it in the directory where the
    // test then reads it.
    process.setWorkingDirectory(dir.path());
    // Error output joins standard output, so the log shown on a failure also holds ngspice's
    // complaints.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(ZINTRA_NGSPICE), {QStringLiteral("-b"), file.fileName()});
    // Also false when the program could not be started. The log is still empty then.
    if (!process.waitForFinished(30000))
        return printed;
    log = QString::fromLocal8Bit(process.readAll());
    // Takes the name and the first word after the equals sign, with white space needed on both
    // sides of it. Whatever follows on the line, such as the trigger and target times of a
    // TRIG/TARG result, is ignored.
    static const QRegularExpression result(QStringLiteral("^(\\w+)\\s+=\\s+(\\S+)"));
    for (const QString& line : log.split(u'\n')) {
        const QRegularExpressionMatch m = result.match(line);
        bool ok = false;
        // A line whose second word is no number leaves ok false and is not recorded, so a failed
        // measurement is simply absent from the map.
        const double value = m.hasMatch() ? m.captured(2).toDouble(&ok) : 0.0;
        if (ok && !printed.count(m.captured(1).toLower()))
            printed[m.captured(1).toLower()] = value;
    }
    return printed;
}

class MeasAgainstNgspice : public ::testing::TestWithParam<TCircuit> {};

TEST_P(MeasAgainstNgspice, EveryStatementGivesNgspicesResult)
{
    if (QStringLiteral(ZINTRA_NGSPICE).isEmpty())
        GTEST_SKIP() << "ngspice is not installed";
    const TCircuit& circuit = GetParam();
    QString statements;
    for (const char* s : circuit.Statements) {
        statements += QString::fromLatin1(s) + u'\n';
        const QStringList words = QString::fromLatin1(s).split(u' ');
        if (words.value(2).compare(QLatin1String("param"), Qt::CaseInsensitive) != 0)
            statements += QStringLiteral(".meas %1 %2_full PARAM='%2'\n").arg(words[1], words[2]);
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The write command comes after run, so the raw file holds the same run whose measurements
    // were printed.
    const QByteArray netlist = QByteArray(circuit.Name) + "\n" + circuit.Netlist + statements.toLatin1() +
                               ".control\nrun\nwrite circuit.raw\n.endc\n.end\n";
    QString log;
    const std::map<QString, double> printed = RunNgspice(QDir(dir.path()), netlist, log);
    ASSERT_FALSE(printed.empty()) << log.toStdString();

    const TSpiceRawResult raw = ReadSpiceRaw(dir.filePath(QStringLiteral("circuit.raw")));
    ASSERT_TRUE(raw.Error.isEmpty()) << raw.Error.toStdString();
    // Parses the same text ngspice was given, "_full" copies included, but without the circuit
    // around it.
    const TMeasProgram program = ParseMeasurements(statements);
    ASSERT_TRUE(program.Errors.empty()) << program.Errors.front().Text().toStdString();
    const std::vector<TMeasResult> results = RunMeasurements(program, MeasDataOf(raw.Table));
    // A statement without a value still has its result, so the counts must agree.
    ASSERT_EQ(results.size(), program.Statements.size());

    int compared = 0;
    for (const TMeasResult& r : results) {
        const QString name = r.Name.toLower();
        // The copies only supply ngspice's digits. They are looked up below through the plain
        // name.
        if (name.endsWith(QLatin1String("_full")))
            continue;
        SCOPED_TRACE(r.Name.toStdString());
        const auto plain = printed.find(name);
        const auto full = printed.find(name + QStringLiteral("_full"));
        // No value in ngspice must mean no value here, with a reason. "nocross" is such a case: it
        // waits for v(out)=2 while the source only reaches 1.
        if (plain == printed.end()) {
            EXPECT_FALSE(r.Value) << "ngspice found none, here " << r.Value.value_or(0);
            EXPECT_FALSE(r.Error.isEmpty());
            continue;
        }
        ASSERT_TRUE(r.Value) << r.Error.toStdString();
        const double expected = full != printed.end() ? full->second : plain->second;
        // The tolerance is relative, one part in 1e9. The tiny constant keeps it above zero when
        // the expected value is 0.
        EXPECT_NEAR(*r.Value, expected, 1e-9 * std::fabs(expected) + 1e-300) << "ngspice printed " << expected;
        ++compared;
    }
    // Keeps the test from passing with little compared: at most two statements of a circuit may
    // lack a value. RcStep has 22, so at least 20 must be compared. The cast comes before the
    // subtraction, which therefore can't wrap around.
    EXPECT_GE(compared, static_cast<int>(circuit.Statements.size()) - 2);
}

// The values are chosen so the levels are met. In RcStep 1k and 1n give a time constant of 1 us
// against a 5 us pulse. RlcRinging has a damping of about 0.16, so v(out) peaks near 1.6 and
// crosses 1.2 and 1.3. AcLowPass starts at 10/11, about -0.83 dB, so -3.8 dB lies some 3 dB below
// its flat part. In DcDiode, AT=2.345 falls between two steps of 0.01 and needs interpolation.
const TCircuit kCircuits[] = {
    {"RcStep", "rc step",
     "V1 in 0 PULSE(0 1 1u 1u 1u 5u 20u)\nR1 in out 1k\nC1 out 0 1n\n.tran 0.05u 20u\n",
     {
         ".meas tran trise TRIG v(out) VAL=0.1 RISE=1 TARG v(out) VAL=0.9 RISE=1",
         ".meas tran tfall TRIG v(out) VAL=0.9 FALL=1 TARG v(out) VAL=0.1 FALL=1 $ LO=1u HI=3u",
         ".meas tran tw WHEN v(out)=0.5 FALL=1",
         ".meas tran tc2 WHEN v(out)=0.5 CROSS=2",
         ".meas tran ttd WHEN v(out)=0.3 TD=8u",
         ".meas tran tlast WHEN out=0.2 CROSS=LAST",
         ".meas tran f1 FIND v(out) AT=3.33u",
         ".meas tran f2 FIND v(in) WHEN v(out)=0.4 CROSS=LAST",
         ".meas tran a1 AVG v(out) FROM=1.3u TO=7.77u",
         ".meas tran r1 RMS v(out) FROM=1.3u TO=7.77u",
         ".meas tran r2 RMS v(in)",
         ".meas tran mn MIN v(out) FROM=1.3u TO=7.77u",
         ".meas tran mx MAX v(out) FROM=1.3u TO=7.77u",
         ".meas tran mxat MAX_AT v(out)",
         ".meas tran mnat MIN_AT v(out) FROM=7u",
         ".meas tran pp PP v(out) FROM=1.3u TO=7.77u",
         ".meas tran ig INTEG v(out) FROM=1.3u TO=7.77u",
         ".meas tran ig2 INTEG i(v1)",
         ".meas tran p1 PARAM='trise*2+tw'",
         ".meas tran nocross WHEN v(out)=2",
         // The first two samples after TD (2.225u, 2.275u) hold the rising crossing: counted,
         // then interpolated on the next two samples for RISE=1, passed over without a count.
         ".meas tran early1 WHEN v(out)=0.5 RISE=1 TD=2.22u",
         ".meas tran early2 WHEN v(out)=0.5 TD=2.22u",
     }},
    {"RlcRinging", "rlc ringing",
     "V1 in 0 PULSE(0 1 0.1u 0.05u 0.05u 20u 40u)\nR1 in a 10\nL1 a out 10u\nC1 out 0 10n\n.tran 0.02u 8u\n",
     {
         ".meas tran c3 WHEN v(out)=1 CROSS=3",
         ".meas tran r2 WHEN v(out)=1.2 RISE=2",
         ".meas tran fl WHEN v(out)=1 FALL=LAST",
         ".meas tran vv WHEN v(out)=v(in) CROSS=2",
         ".meas tran vv1 WHEN v(a)=v(out) FALL=1",
         ".meas tran mx MAX v(out)",
         ".meas tran mxat MAX_AT v(out) FROM=1u TO=3u",
         ".meas tran pp PP v(out) FROM=1u TO=5u",
         ".meas tran rm RMS v(out)",
         ".meas tran il RMS i(l1) FROM=0.5u TO=6u",
         ".meas tran ta TRIG AT=1u TARG v(out) VAL=1 RISE=2",
         ".meas tran tb TRIG v(out) VAL=1 RISE=1 TARG v(out) VAL=1 RISE=2",
         ".meas tran fw FIND i(l1) WHEN v(out)=1.3 RISE=1",
         ".meas tran p PARAM='mx-1'",
     }},
    {"AcLowPass", "ac low-pass",
     "V1 in 0 DC 0 AC 1\nR1 in out 1k\nC1 out 0 1n\nR2 out 0 10k\n.ac dec 10 1k 100meg\n",
     {
         ".meas ac g1 FIND vdb(out) AT=100k",
         ".meas ac p1 FIND vp(out) AT=100k",
         ".meas ac m1 FIND vm(out) AT=250k",
         ".meas ac r1 FIND vr(out) AT=100k",
         ".meas ac i1 FIND vi(out) AT=100k",
         ".meas ac v1 FIND v(out) AT=1meg",
         ".meas ac f3 WHEN vdb(out)=-3.8",
         ".meas ac ph3 FIND vp(out) WHEN vdb(out)=-3.8",
         ".meas ac mx MAX vm(out) FROM=10k TO=1meg",
         ".meas ac av AVG vdb(out) FROM=10k TO=1meg",
         ".meas ac ig INTEG vm(out) FROM=10k TO=1meg",
         ".meas ac rm RMS vm(out)",
         ".meas ac bw PARAM='f3/1k'",
     }},
    {"DcDiode", "dc diode",
     "V1 in 0 DC 0\nR1 in out 1k\nD1 out 0 dmod\n.model dmod D(IS=1e-14)\n.dc V1 -1 3 0.01\n",
     {
         ".meas dc vth WHEN v(out)=0.5",
         ".meas dc vth2 WHEN i(v1)=-1m",
         ".meas dc f1 FIND v(out) AT=2.345",
         ".meas dc fw FIND i(v1) WHEN v(out)=0.6",
         ".meas dc mx MAX v(out) FROM=0 TO=2",
         ".meas dc av AVG v(out) FROM=0.5 TO=2.5",
         ".meas dc ig INTEG v(out) FROM=0.5 TO=2.5",
         ".meas dc rm RMS i(v1)",
         ".meas dc pp PP v(out)",
     }},
};

// The generator names each instance after its Label, for example
// Circuits/MeasAgainstNgspice.EveryStatementGivesNgspicesResult/RcStep, instead of by a bare
// index.
INSTANTIATE_TEST_SUITE_P(Circuits, MeasAgainstNgspice, ::testing::ValuesIn(kCircuits),
                         [](const ::testing::TestParamInfo<TCircuit>& info) { return std::string(info.param.Label); });

}  // namespace
