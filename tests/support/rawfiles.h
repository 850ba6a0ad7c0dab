#pragma once
// Raw files for tests: written by ngspice in batch mode at run time (the real program, so the
// reader meets what users have), and LTspice-layout files built byte by byte from the format's
// description (UTF-16LE header, the scale as a double, real values as 4-byte floats).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Runs ngspice -b on netlist in dir; true when it ran. The netlist's control block writes the files.
inline bool RunNgspice(const QDir& dir, const QByteArray& netlist)
{
    const QString program = QStringLiteral(ZINTRA_NGSPICE);
    if (program.isEmpty()) {
        ADD_FAILURE() << "ngspice is needed for this test (scripts/deps.sh installs it)";
        return false;
    }
    QFile file(dir.filePath(QStringLiteral("circuit.cir")));
    if (!file.open(QIODevice::WriteOnly) || file.write(netlist) != netlist.size())
        return false;
    file.close();
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(program, {QStringLiteral("-b"), file.fileName()});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "ngspice did not finish";
        return false;
    }
    return true;
}

// Three runs of an RC low-pass, R = 1k, 2k and 3k, appended by ngspice to one binary raw file,
// runs.raw, with v(out) and v(in).
inline QByteArray AppendedRunsNetlist()
{
    return "rc runs\n"
           ".param rval=1k\n"
           "V1 in 0 PULSE(0 1 0 1u 1u 50u 100u)\n"
           "R1 in out {rval}\n"
           "C1 out 0 1n\n"
           ".control\n"
           "set appendwrite\n"
           "set filetype=binary\n"
           "foreach r 1k 2k 3k\n"
           "  alterparam rval = $r\n"
           "  reset\n"
           "  tran 0.1u 20u\n"
           "  write runs.raw v(out) v(in)\n"
           "end\n"
           ".endc\n"
           ".end\n";
}

// An RC low-pass (1 kOhm, 1 nF: corner 159.15 kHz) driven by a pulse and an AC source. Writes
// tran.txt.raw / tran.bin.raw (transient on its own steps), ac.txt.raw / ac.bin.raw (AC sweep)
// and both.txt.raw / both.bin.raw (the transient, then the AC plot, in one file).
inline QByteArray RcNetlist()
{
    return "rc low-pass\n"
           "V1 in 0 DC 0 AC 1 PULSE(0 1 0 1u 1u 5u 10u)\n"
           "R1 in out 1k\n"
           "C1 out 0 1n\n"
           ".control\n"
           "tran 0.1u 20u\n"
           "set filetype=ascii\n"
           "write tran.txt.raw\n"
           "set filetype=binary\n"
           "write tran.bin.raw\n"
           "ac dec 5 1k 10meg\n"
           "write ac.bin.raw\n"
           "write both.bin.raw tran1.all ac1.all\n"
           "set filetype=ascii\n"
           "write ac.txt.raw\n"
           "write both.txt.raw tran1.all ac1.all\n"
           ".endc\n"
           ".end\n";
}

// A suite on the ngspice files of one run of RcNetlist(), made once for the suite: the suites
// of one binary run one after the other, so they can share the one folder in turn.
class NgspiceRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_ran = RunNgspice(QDir(s_dir->path()), RcNetlist());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_ran); }
    static QString File(const char* name) { return s_dir->filePath(QString::fromLatin1(name)); }

    inline static QTemporaryDir* s_dir = nullptr;
    inline static bool s_ran = false;
};

// UTF-16LE bytes of ASCII text, as LTspice writes its header.
inline QByteArray Utf16(const QByteArray& text)
{
    QByteArray bytes;
    for (const char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

template <class T>
void AppendLittleEndian(QByteArray& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

// A header of an LTspice transient with the variables time, V(out), I(R1) and count points.
inline QByteArray LTspiceHeader(int points, const QByteArray& flags = "real forward")
{
    return "Title: * C:\\sim\\rc.asc\n"
           "Date: Sat Mar 12 08:33:33 2022\n"
           "Plotname: Transient Analysis\n"
           "Flags: " + flags + "\n"
           "No. Variables: 3\n"
           "No. Points: " + QByteArray::number(points).rightJustified(12) + "\n"
           "Offset:   0.0000000000000000e+000\n"
           "Command: Linear Technology Corporation LTspice XVII\n"
           "Variables:\n"
           "\t0\ttime\ttime\n"
           "\t1\tV(out)\tvoltage\n"
           "\t2\tI(R1)\tdevice_current\n"
           "Binary:\n";
}
