// The text-file reader, line splitting, header decoding and number reading on fuzzed file
// contents. The input is written to a file of its own and read back twice (Reset in between),
// then once more in runs of whole lines; the lines must match a plain model of the line rules,
// and number reading must agree with a model built on strtod in the C locale.
#include "fuzz/fuzzcheck.h"
#include "data/datalines.h"
#include "data/errors.h"
#include "data/numberparse.h"
#include "data/textfile.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <unistd.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The line rules: a 0x1A ends the file, a leading UTF-8 BOM is skipped, a line ends at LF, every
// CR is dropped, and a last line without LF counts only when it is not empty.
std::vector<std::string> ModelLines(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\x1A'));
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        std::string line(bytes.substr(0, lf));
        std::erase(line, '\r');
        lines.push_back(std::move(line));
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
    }
    return lines;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number syntax checked by hand, then strtod in the C locale; a value too large for a
// double is refused, a value too small reads as what strtod gives (a denormal or zero).
bool ModelNumber(std::string_view text, double& value)
{
    std::size_t i = 0;
    std::size_t end = text.size();
    while (i < end && text[i] == ' ')
        ++i;
    while (end > i && text[end - 1] == ' ')
        --end;
    const std::string_view t = text.substr(i, end - i);
    std::size_t p = 0;
    if (p < t.size() && (t[p] == '+' || t[p] == '-'))
        ++p;
    std::size_t digits = 0;
    while (p < t.size() && IsDigit(t[p]))
        ++p, ++digits;
    if (p < t.size() && t[p] == '.') {
        ++p;
        while (p < t.size() && IsDigit(t[p]))
            ++p, ++digits;
    }
    if (digits == 0)
        return false;
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
        ++p;
        if (p < t.size() && (t[p] == '+' || t[p] == '-'))
            ++p;
        std::size_t expDigits = 0;
        while (p < t.size() && IsDigit(t[p]))
            ++p, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    if (p != t.size())
        return false;
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string copy(t);
    errno = 0;
    const double v = strtod_l(copy.c_str(), nullptr, c);
    if (errno == ERANGE && std::isinf(v))
        return false;
    value = v;
    return true;
}

void CheckNumber(std::string_view field)
{
    double model = 0;
    double fast = 0;
    const bool modelOk = ModelNumber(field, model);
    const bool fastOk = ParseNumberFast(field.data(), field.data() + field.size(), fast);
    Check(modelOk == fastOk);
    if (fastOk) {
        Check(std::isfinite(fast));
        Check(std::memcmp(&fast, &model, sizeof fast) == 0);
    }
    try {
        const double v = StrToFloat(field);
        Check(fastOk && std::memcmp(&v, &fast, sizeof v) == 0);
    } catch (const EConvertError& e) {
        Check(!fastOk);
        Check(std::string_view(e.what()).ends_with("' is not a valid floating point value"));
    }
}

std::vector<std::string> ReadAll(TTextFile& file)
{
    std::vector<std::string> lines;
    while (!file.Eof())
        lines.emplace_back(file.ReadLine());
    Check(file.ReadLine().empty());
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/zintra-fuzz-textfile-%1.csv").arg(static_cast<qlonglong>(getpid()));
    static const bool removedAtExit = std::atexit([] { QFile::remove(path); }) == 0;
    (void)removedAtExit;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        QFile out(path);
        Check(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(out.write(bytes.data(), static_cast<qint64>(size)) == static_cast<qint64>(size));
    }

    TTextFile file;
    file.Open(path);
    const std::vector<std::string> first = ReadAll(file);
    file.Reset();
    const std::vector<std::string> second = ReadAll(file);
    // The same lines in runs of whole lines, the run length taken from the input.
    file.Reset();
    std::string runs;
    const std::size_t upTo = 1 + bytes.size() % 37;
    while (!file.Eof())
        Check(file.ReadLines(runs, runs.size() + upTo) > 0);
    file.Close();
    Check(first == second);
    Check(first == ModelLines(bytes));
    std::string joined;
    for (const std::string& line : first)
        joined += line + '\n';
    Check(runs == joined);

    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const std::string& line = first[i];
        const QString decoded = DecodeLine(line);
        Check(decoded.size() <= static_cast<qsizetype>(line.size()));
        const TLineDelimiter delimiter = SplitDataLine(line, fields);
        Check(delimiter == ChooseDelimiter(line));
        Check(delimiter != TLineDelimiter::None || fields.empty());
        if (i == 0) {
            // Line 2 of a file fixes its rule, a tab-separated one included.
            std::vector<std::string_view> fileFields;
            const TFileDelimiters rule = ChooseFileDelimiters(line);
            const TLineDelimiter fileDelimiter = SplitDataLine(line, fileFields, rule);
            Check(rule == TFileDelimiters::CommaOrBlank ? fileDelimiter == delimiter : fileDelimiter == TLineDelimiter::Tab);
            Check(VectorCount(line) == (fileFields.empty() ? 0 : static_cast<int>(fileFields.size()) - 1));
            for (const std::string_view field : fileFields)
                Check(field.find('\t') == std::string_view::npos || rule == TFileDelimiters::CommaOrBlank);
        }
        for (const std::string_view field : fields) {
            Check(field.data() >= line.data() && field.data() + field.size() <= line.data() + line.size());
            CheckNumber(field);
        }
        CheckNumber(line);
    }
    return 0;
}
