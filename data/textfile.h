#pragma once
// A text file opened for reading, read line by line in large blocks: a line ends at LF, with or
// without CR before it; any other CR is dropped; a byte 0x1A ends the file; lines have no
// length limit. Memory is one block plus the longest line, whatever the file's size.

#include <QString>

#include <memory>
#include <string>
#include <string_view>

class TTextFile {
public:
    TTextFile();
    ~TTextFile();
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    void Open(const QString& fileName);  // throws EInOutError "Cannot open file NAME"
    void Close();
    bool IsOpen() const;
    QString FileName() const;

    bool Eof();                 // true when no further line can be read
    // The next line's bytes without its line end, empty at the end of the file. Valid until the
    // next call of ReadLine, Eof, Reset, Open or Close. Throws EInOutError on a read error.
    std::string_view ReadLine();
    // Appends the next whole lines to out, each without CRs and ended by '\n', until out holds at
    // least upTo bytes, a line is longer than that, or the file ends: the lines ReadLine would give,
    // most of them in one copy of the block. Returns the bytes appended (0 at the end of the file).
    std::size_t ReadLines(std::string& out, std::size_t upTo);
    void Reset();               // back to the start of the file (opens it again when closed)
    // The file offset of the next byte a read would give (past a line just read).
    qint64 Offset() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A header line's text: UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252.
QString DecodeLine(std::string_view bytes);
