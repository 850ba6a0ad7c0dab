// Placeholder reader until the block reader is built.
#include "data/textfile.h"
#include "data/errors.h"

#include <QFile>

struct TTextFile::Impl {
    QFile file;
    QByteArray line;
};

TTextFile::TTextFile() : m_impl(std::make_unique<Impl>()) {}
TTextFile::~TTextFile() = default;

void TTextFile::Open(const QString& fileName)
{
    m_impl->file.setFileName(fileName);
    if (!m_impl->file.open(QIODevice::ReadOnly))
        throw EInOutError("Cannot open file " + fileName.toStdString());
}
void TTextFile::Close() { m_impl->file.close(); }
bool TTextFile::IsOpen() const { return m_impl->file.isOpen(); }
QString TTextFile::FileName() const { return m_impl->file.fileName(); }
bool TTextFile::Eof() { return m_impl->file.atEnd(); }
std::string_view TTextFile::ReadLine()
{
    m_impl->line = m_impl->file.readLine();
    while (m_impl->line.endsWith('\n') || m_impl->line.endsWith('\r'))
        m_impl->line.chop(1);
    return {m_impl->line.constData(), static_cast<size_t>(m_impl->line.size())};
}
void TTextFile::Reset() { m_impl->file.seek(0); }

QString DecodeLine(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
