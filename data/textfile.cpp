// Block reader: the file is read in 4 MiB blocks into one buffer; a line that lies inside the
// block is handed out as a view of it, and only a line that spans two blocks or holds a stray CR
// is copied, into a reused scratch buffer. Memory: the block plus the longest such line.
#include "data/textfile.h"
#include "data/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr qint64 kBlockSize = qint64{4} << 20;
constexpr char kEndOfFile = '\x1A';

std::string NameOf(const QFile& file) { return file.fileName().toStdString(); }

}  // namespace

struct TTextFile::Impl {
    QFile file;
    std::vector<char> block;
    qint64 blockStart = 0;    // the file offset of block[0]
    std::size_t pos = 0;      // next unread byte in block
    std::size_t len = 0;      // bytes of block that hold file data (up to a 0x1A)
    bool exhausted = false;   // nothing more comes from the file: its end or a 0x1A was reached
    bool atStart = true;      // the next line is the file's first (its BOM is skipped)
    std::string scratch;

    void Rewind()
    {
        pos = len = 0;
        blockStart = 0;
        exhausted = false;
        atStart = true;
    }

    // Replaces the block's contents with the next bytes of the file; false when none came.
    bool Fill()
    {
        blockStart += static_cast<qint64>(len);
        pos = len = 0;
        if (exhausted)
            return false;
        if (block.empty()) {
            // A small file gets a block of its own size: a load then touches kilobytes, not the
            // megabytes a large file needs (a 4 MiB block per open dominated the loader fuzzer).
            const qint64 size = file.size();
            block.resize(static_cast<std::size_t>(size > 0 && size < kBlockSize ? std::max<qint64>(size + 1, 4096) : kBlockSize));
        }
        while (len < block.size()) {
            const qint64 got = file.read(block.data() + len, static_cast<qint64>(block.size() - len));
            if (got < 0)
                throw EInOutError("Error reading file " + NameOf(file));
            if (got == 0) {  // end of file (also a file that shrank while we read it)
                exhausted = true;
                break;
            }
            const auto* sub = static_cast<const char*>(std::memchr(block.data() + len, kEndOfFile, static_cast<std::size_t>(got)));
            if (sub) {
                len = static_cast<std::size_t>(sub - block.data());
                exhausted = true;
                break;
            }
            len += static_cast<std::size_t>(got);
            if (len >= 3 || !atStart)
                break;  // a full read is enough; the first one waits for a whole BOM
        }
        if (atStart) {
            atStart = false;
            if (len >= 3 && std::memcmp(block.data(), "\xEF\xBB\xBF", 3) == 0)
                pos = 3;
        }
        return pos < len;
    }

    // The line [first, last) without its CRs, as a view of the block when it has none inside.
    std::string_view Clean(const char* first, const char* last)
    {
        if (last != first && last[-1] == '\r')
            --last;
        if (!std::memchr(first, '\r', static_cast<std::size_t>(last - first)))
            return {first, static_cast<std::size_t>(last - first)};
        scratch.assign(first, last);
        std::erase(scratch, '\r');
        return scratch;
    }
};

TTextFile::TTextFile() : m_impl(std::make_unique<Impl>()) {}
TTextFile::~TTextFile() = default;

void TTextFile::Open(const QString& fileName)
{
    Close();
    m_impl->file.setFileName(fileName);
    // Only a regular file: the loader reads its file twice from the start, and a device such as
    // /dev/zero would never end, a named pipe would block the window until a writer came.
    if (!QFileInfo(fileName).isFile() || !m_impl->file.open(QIODevice::ReadOnly))
        throw EInOutError("Cannot open file " + fileName.toStdString());
    m_impl->Rewind();
}

void TTextFile::Close()
{
    m_impl->file.close();
    m_impl->Rewind();
    std::vector<char>().swap(m_impl->block);
    std::string().swap(m_impl->scratch);
}

bool TTextFile::IsOpen() const { return m_impl->file.isOpen(); }
QString TTextFile::FileName() const { return m_impl->file.fileName(); }

bool TTextFile::Eof()
{
    Impl& d = *m_impl;
    if (!d.file.isOpen())
        return true;
    return d.pos == d.len && !d.Fill();
}

std::string_view TTextFile::ReadLine()
{
    Impl& d = *m_impl;
    if (Eof())
        return {};
    const char* first = d.block.data() + d.pos;
    const char* end = d.block.data() + d.len;
    if (const auto* lf = static_cast<const char*>(std::memchr(first, '\n', static_cast<std::size_t>(end - first)))) {
        d.pos = static_cast<std::size_t>(lf + 1 - d.block.data());
        return d.Clean(first, lf);
    }
    // The line goes on in the next block (or ends the file): gather it in the scratch buffer.
    std::string& line = d.scratch;
    line.assign(first, end);
    while (d.Fill()) {
        first = d.block.data();
        end = first + d.len;
        const auto* lf = static_cast<const char*>(std::memchr(first, '\n', d.len));
        line.append(first, lf ? lf : end);
        if (lf) {
            d.pos = static_cast<std::size_t>(lf + 1 - first);
            break;
        }
        d.pos = d.len;
    }
    std::erase(line, '\r');
    return line;
}

std::size_t TTextFile::ReadLines(std::string& out, std::size_t upTo)
{
    Impl& d = *m_impl;
    if (Eof())
        return 0;
    const std::size_t start = out.size();
    const char* first = d.block.data() + d.pos;
    const char* end = d.block.data() + d.len;
    const std::size_t want = std::max<std::size_t>(upTo > start ? upTo - start : 1, 1);
    const char* limit = first + std::min(want, static_cast<std::size_t>(end - first));
    // The last line end within what is wanted, else the next one after it.
    const char* lf = static_cast<const char*>(memrchr(first, '\n', static_cast<std::size_t>(limit - first)));
    if (!lf)
        lf = static_cast<const char*>(std::memchr(limit, '\n', static_cast<std::size_t>(end - limit)));
    if (!lf) {
        // The line goes on in the next block or ends the file without a line end.
        const std::string_view line = ReadLine();
        out.append(line);
        out.push_back('\n');
        return out.size() - start;
    }
    out.append(first, lf + 1);
    d.pos = static_cast<std::size_t>(lf + 1 - d.block.data());
    // Whole lines only: dropping every CR of them is what each line's own cleaning does.
    if (std::memchr(out.data() + start, '\r', out.size() - start)) {
        const auto from = out.begin() + static_cast<std::ptrdiff_t>(start);
        out.erase(std::remove(from, out.end(), '\r'), out.end());
    }
    return out.size() - start;
}

qint64 TTextFile::Offset() const { return m_impl->blockStart + static_cast<qint64>(m_impl->pos); }

void TTextFile::Reset()
{
    Impl& d = *m_impl;
    if (!d.file.isOpen()) {  // like opening it again
        Open(d.file.fileName());
        return;
    }
    if (!d.file.seek(0))
        throw EInOutError("Error reading file " + NameOf(d.file));
    d.Rewind();
}

QString DecodeLine(std::string_view bytes)
{
    const auto size = static_cast<qsizetype>(bytes.size());
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes.data(), size);
    // Keep a BOM inside the bytes as a character: the reader already skipped the file's own.
    // Stateless: a sequence cut off at the end is an error, not something to wait for.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), size));
    if (!utf8.hasError())
        return text;
    QStringDecoder ansi("windows-1252");
    if (ansi.isValid())
        return ansi.decode(QByteArrayView(bytes.data(), size));
    return QString::fromLatin1(bytes.data(), size);
}
