// Pieces of up to a megabyte, more than there are cores, so a slow core holds up little and the
// progress and the cancel are looked at every few milliseconds.
#include "data/rangerows.h"

#include "data/numberparse.h"
#include "tasks/taskpool.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr char kEndOfFile = '\x1A';

// One piece of the bytes: the lines that start in [Begin, End) are its own.
struct TPiece {
    qint64 Begin{0};
    qint64 End{0};
    // First pass.
    qint64 Start{-1};  // its first line start, -1 when none starts here
    qint64 Lines{0};   // the line starts in [Begin, End) (before an end-of-file byte)
    qint64 Stop{-1};   // the first end-of-file byte in [Begin, End), -1 when none
    // The slots of its rows: every whole row takes at least two bytes a value, so a piece's
    // span of text bounds its rows as well as its line count does.
    qint64 SpanEnd{0};
    qsizetype FirstRow{0};
    qsizetype Room{0};
    // Second pass.
    bool Parsed{false};
    qsizetype Rows{0};
    qint64 LinesRead{0};  // the stopping line included
    bool Bad{false};
    int BadField{-1};             // -1: the line's x; f: vector f's value
    std::vector<double> Partial;  // x and the values before BadField of the stopping line
    std::string BadText;
};

// What one thread reuses from line to line.
struct TScratch {
    std::vector<std::string_view> Fields;
    std::string Line;
    std::vector<double> Row;
};

// fn(i, caller, buffer) for i in [0, count) on up to `threads` threads of the task pool, the
// calling thread among them (caller true there), each thread with a buffer of its own for the
// call; returns false when a cancel left items out.
template <typename TFunction>
bool ForEachPiece(int threads, int count, const std::atomic<bool>* cancel, const TFunction& fn)
{
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    if (threads <= 1 || count <= 1) {
        std::string buffer;
        for (int i = 0; i < count; ++i) {
            if (cancelled())
                return false;
            fn(i, true, buffer);
        }
        return true;
    }
    std::atomic<int> next{0};
    Tasks::RunShared(
        std::min(threads, count) - 1,
        [&](bool caller) {
            std::string buffer;
            for (;;) {
                if (!caller && Tasks::PaintWaiting())
                    return next.load(std::memory_order_relaxed) >= count;
                if (cancelled())
                    return true;
                const int i = next.fetch_add(1, std::memory_order_relaxed);
                if (i >= count)
                    return true;
                fn(i, caller, buffer);
            }
        },
        Tasks::TPriority::Background);
    return next.load() >= count;
}

// Counts the line starts in [from, to): the data's first byte and every byte after a line end.
void CountLineStarts(const char* bytes, qint64 dataBegin, qint64 from, qint64 to, TPiece& piece)
{
    piece.Start = -1;
    piece.Lines = 0;
    if (from >= to)
        return;
    const char* p = bytes + from;
    if (from == dataBegin) {
        piece.Start = from;
        piece.Lines = 1;
    } else {
        --p;  // a line end just before the piece starts a line in it
    }
    const char* const last = bytes + to - 1;  // a line end there starts a line at `to`, not here
    while (p < last) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(last - p)));
        if (!eol)
            break;
        if (piece.Start < 0)
            piece.Start = eol + 1 - bytes;
        ++piece.Lines;
        p = eol + 1;
    }
}

// A whole row of numbers at p, written to slot `at` of every column, in the
// two common shapes: fields parted by single commas, or by runs of blanks (leading and trailing
// blanks allowed), each field a number with no blank inside. Returns the start of the next
// line, or null for any other line (nothing more is meant by that: the line-rule path decides),
// so every row taken here is one the line rules take, with the same values. The number's end
// that std::from_chars gives is the field's end: no search for the delimiters first.
const char* ParseRowFast(const char* p, const char* end, std::size_t width, double* const* columns, qsizetype at)
{
    bool blanks = false;
    if (p != end && *p == ' ') {
        blanks = true;
        while (p != end && *p == ' ')
            ++p;
    }
    for (std::size_t f = 0;; ) {
        const char* first = p;
        const char* number = p;
        if (number != end && *number == '+')
            first = ++number;
        else if (number != end && *number == '-')
            ++number;
        if (number == end || !((*number >= '0' && *number <= '9') || *number == '.'))
            return nullptr;
        double value;
        const auto [next, error] = std::from_chars(first, end, value, std::chars_format::general);
        if (error != std::errc())
            return nullptr;  // a lone full stop, or a value out of range: the line rules say which
        columns[f][at] = value;
        p = next;
        if (++f == width) {
            if (blanks)
                while (p != end && *p == ' ')
                    ++p;
            if (p == end)
                return end;
            return *p == '\n' ? p + 1 : nullptr;
        }
        if (p == end)
            return nullptr;
        if (f == 1 && !blanks)
            blanks = *p == ' ';
        if (blanks) {
            if (*p != ' ')
                return nullptr;
            while (p != end && *p == ' ')
                ++p;
        } else {
            if (*p != ',')
                return nullptr;
            ++p;
        }
    }
}

// The same count as CountLineStarts over [piece.Begin, piece.End) and its end-of-file byte, from
// blocks read into a buffer of this thread: no page of the bytes is mapped in for it. False
// when a read comes short (the caller counts from the bytes themselves).
bool CountThroughReads(const std::function<qint64(qint64, char*, qint64)>& readAt, qint64 dataBegin, TPiece& piece)
{
    constexpr qint64 kBlock = qint64{64} << 10;
    char block[kBlock];
    piece.Start = -1;
    piece.Lines = 0;
    piece.Stop = -1;
    if (piece.Begin >= piece.End)
        return true;
    if (piece.Begin == dataBegin) {
        piece.Start = piece.Begin;
        piece.Lines = 1;
    }
    // A line end at q starts a line at q + 1: those at [Begin - 1, End - 1) start one here.
    qint64 at = piece.Begin == dataBegin ? piece.Begin : piece.Begin - 1;
    qint64 limit = piece.End - 1;  // the line ends that count are before it
    while (at < piece.End) {
        const qint64 want = std::min(kBlock, piece.End - at);
        if (readAt(at, block, want) != want)
            return false;
        const char* const first = block;
        const char* last = block + want;
        // An end-of-file byte of the piece's own ends the lines before it.
        const qint64 own = std::max<qint64>(piece.Begin - at, 0);
        if (const auto* stop = static_cast<const char*>(std::memchr(first + own, kEndOfFile, static_cast<std::size_t>(want - own)))) {
            piece.Stop = at + (stop - first);
            limit = std::min(limit, piece.Stop - 1);
        }
        last = first + std::clamp<qint64>(limit - at, 0, want);
        for (const char* p = first; p < last;) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(last - p)));
            if (!eol)
                break;
            if (piece.Start < 0)
                piece.Start = at + (eol - first) + 1;
            ++piece.Lines;
            p = eol + 1;
        }
        if (piece.Stop >= 0)
            break;
        at += want;
    }
    return true;
}

// The rules of one data line after the other, on one piece: skips what they skip, stops where
// they stop. Whole rows go to their slots; a stopping line's values are kept in the piece.
// text holds the piece's lines, [piece.Start, piece.SpanEnd) of the data.
void ParsePiece(const char* text, TFileDelimiters delimiters, std::vector<std::vector<double>>& columns, TPiece& piece,
                TScratch& scratch)
{
    const std::size_t width = columns.size();
    std::vector<std::string_view>& fields = scratch.Fields;
    const char* p = text;
    const char* const end = text + (piece.SpanEnd - piece.Start);
    // One look for a CR over the piece's text, so a file without them never looks per line.
    const bool crs = std::memchr(p, '\r', static_cast<std::size_t>(piece.SpanEnd - piece.Start)) != nullptr;
    const bool fast = !crs && delimiters == TFileDelimiters::CommaOrBlank;
    std::vector<double*> targets(width);
    for (std::size_t c = 0; c < width; ++c)
        targets[c] = columns[c].data();
    qsizetype row = 0;
    for (qint64 l = 0; l < piece.Lines; ++l) {
        if (fast && row < piece.Room) {
            if (const char* next = ParseRowFast(p, end, width, targets.data(), piece.FirstRow + row)) {
                p = next;
                ++piece.LinesRead;
                ++row;
                continue;
            }
        }
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* const lineEnd = eol ? eol : end;
        std::string_view line(p, static_cast<std::size_t>(lineEnd - p));
        p = eol ? eol + 1 : end;
        ++piece.LinesRead;
        if (crs && line.find('\r') != std::string_view::npos) {
            scratch.Line.assign(line);
            std::erase(scratch.Line, '\r');
            line = scratch.Line;
        }
        if (SplitDataLine(line, fields, delimiters) == TLineDelimiter::None || fields.size() != width)
            continue;
        // A whole row always has its slot; only a line that stops may find none, and its values
        // go to the scratch row.
        const bool slot = row < piece.Room;
        if (!slot)
            scratch.Row.resize(width);
        const qsizetype at = piece.FirstRow + row;
        for (std::size_t f = 0; f < width; ++f) {
            double& value = slot ? columns[f][static_cast<std::size_t>(at)] : scratch.Row[f];
            if (!ParseNumberFast(fields[f].data(), fields[f].data() + fields[f].size(), value)) {
                piece.Bad = true;
                piece.BadField = static_cast<int>(f) - 1;
                piece.BadText.assign(fields[f]);
                for (std::size_t g = 0; g < f; ++g)
                    piece.Partial.push_back(slot ? columns[g][static_cast<std::size_t>(at)] : scratch.Row[g]);
                piece.Rows = row;
                return;
            }
        }
        if (!slot)
            throw std::logic_error("a whole row beyond the room its bytes allow");
        ++row;
    }
    piece.Rows = row;
}

}  // namespace

void AskHugePages(const std::vector<double>& column)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(column.data());
    const std::uintptr_t end = begin + column.capacity() * sizeof(double);
    const std::uintptr_t from = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = end & ~(kHuge - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)column;
#endif
}

void PopulatePages(char* first, char* last)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const std::uintptr_t page = [] {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::uintptr_t>(size) : std::uintptr_t{4096};
    }();
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(first) + page - 1) & ~(page - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(last) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);  // advice: a failure costs nothing
#else
    (void)first;
    (void)last;
#endif
}

void DropPages(const char* first, const char* last)
{
#if defined(__linux__) && defined(MADV_DONTNEED)
    static const std::uintptr_t page = [] {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::uintptr_t>(size) : std::uintptr_t{4096};
    }();
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(first) & ~(page - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(last) + page - 1) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
    (void)first;
    (void)last;
#endif
}

void ReserveShortColumns(std::vector<std::vector<double>>& columns, std::size_t rows, int threads)
{
#if defined(__GLIBC__) && defined(__linux__) && defined(M_TOP_PAD) && defined(MADV_POPULATE_WRITE)
    // Each short column is a fresh page or so of the heap, and each malloc writes into it: one
    // page fault after the other on this thread. The heap is grown once for all of them instead
    // (a top pad the size of every column), and the pages it grew by are made present in blocks on
    // every core; the mallocs that follow find them. A thread of another arena sees no break move
    // and reserves as before.
    constexpr std::size_t kWorth = std::size_t{4} << 20;
    constexpr std::size_t kDefaultTopPad = std::size_t{128} << 10;
    constexpr std::size_t kBlock = std::size_t{2} << 20;
    const std::size_t chunk = (rows * sizeof(double) + 2 * sizeof(std::size_t) + 15) & ~std::size_t{15};
    const std::size_t total = chunk * columns.size();
    if (threads > 1 && total >= kWorth && total < (std::size_t{1} << 31)) {
        // The pad is put back as soon as the heap grew, and on any way out (a failed reserve too).
        struct TTopPad {
            bool Set{true};
            void Reset()
            {
                if (std::exchange(Set, false))
                    mallopt(M_TOP_PAD, static_cast<int>(kDefaultTopPad));
            }
            ~TTopPad() { Reset(); }
        } pad;
        mallopt(M_TOP_PAD, static_cast<int>(total + kBlock));
        char* const before = static_cast<char*>(sbrk(0));
        bool grown = false;
        for (std::vector<double>& column : columns) {
            column.reserve(rows);
            if (grown)
                continue;
            char* const now = static_cast<char*>(sbrk(0));
            if (now == before)
                continue;
            grown = true;
            pad.Reset();
            if (now < before)
                continue;
            const std::size_t length = static_cast<std::size_t>(now - before);
            const int blocks = static_cast<int>((length + kBlock - 1) / kBlock);
            ForEachPiece(threads, blocks, nullptr, [&](int b, bool, std::string&) {
                const std::size_t first = static_cast<std::size_t>(b) * kBlock;
                PopulatePages(before + first, before + std::min(length, first + kBlock));
            });
        }
        return;
    }
#else
    (void)threads;
#endif
    for (std::vector<double>& column : columns)
        column.reserve(rows);
}

TFillColumns::TFillColumns(int vectors)
    : Columns(static_cast<std::size_t>(vectors) + 1), Stats(static_cast<std::size_t>(vectors) + 1),
      Counts(static_cast<std::size_t>(vectors), 0)
{
}

TRangeRowsResult AppendRangeRows(const char* bytes, qint64 from, qint64 to, TFileDelimiters delimiters,
                                 TFillColumns& fill, const TRangeRowsOptions& options)
{
    TRangeRowsResult result;
    result.DataEnd = to;
    const std::size_t width = fill.Columns.size();
    const int threads = std::max(options.Threads, 1);
    const qint64 length = std::max<qint64>(to - from, 0);
    const qint64 pieceBytes = std::max<qint64>(options.PieceBytes, 1);
    const qint64 count64 = std::max<qint64>((length + pieceBytes - 1) / pieceBytes, 1);
    if (count64 > std::numeric_limits<int>::max())
        throw std::length_error("too many pieces");
    const int count = static_cast<int>(count64);
    std::vector<TPiece> pieces(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        pieces[static_cast<std::size_t>(k)].Begin = from + length * k / count;
        pieces[static_cast<std::size_t>(k)].End = from + length * (k + 1) / count;
    }
    const auto cancelled = [&options] { return options.Cancel && options.Cancel->load(std::memory_order_relaxed); };

    std::atomic<bool> shortRead{false};
    // First pass: the line starts and the end-of-file bytes of every piece.
    if (!ForEachPiece(threads, count, options.Cancel, [&](int k, bool, std::string&) {
            TPiece& piece = pieces[static_cast<std::size_t>(k)];
            if (options.ReadAt) {
                if (!CountThroughReads(options.ReadAt, from, piece))
                    shortRead = true;
                return;
            }
            const char* const begin = bytes + piece.Begin;
            const auto* stop = static_cast<const char*>(std::memchr(begin, kEndOfFile, static_cast<std::size_t>(piece.End - piece.Begin)));
            piece.Stop = stop ? stop - bytes : -1;
            CountLineStarts(bytes, from, piece.Begin, stop ? piece.Stop : piece.End, piece);
            if (options.Done)
                options.Done(begin, bytes + piece.End);
        }) || cancelled()) {
        result.End = TRangeRowsResult::TEnd::Cancelled;
        return result;
    }
    if (shortRead) {
        result.End = TRangeRowsResult::TEnd::ShortRead;
        return result;
    }
    // The first end-of-file byte ends the data: no line starts at or after it.
    qint64 dataEnd = to;
    for (TPiece& piece : pieces) {
        if (dataEnd < to) {
            piece.Start = -1;
            piece.Lines = 0;
        } else if (piece.Stop >= 0) {
            dataEnd = piece.Stop;
        }
    }
    result.DataEnd = dataEnd;
    if (options.Progress)
        options.Progress(from);  // what the lines' count cost; the parse follows
    // Each piece's text runs to the next piece's first line; its rows' slots follow the rows held.
    const qsizetype held = static_cast<qsizetype>(fill.Columns[0].size());
    qsizetype rows = held;
    qint64 next = dataEnd;
    for (int k = count - 1; k >= 0; --k) {
        TPiece& piece = pieces[static_cast<std::size_t>(k)];
        if (piece.Lines == 0)
            continue;
        piece.SpanEnd = next;
        next = piece.Start;
        const qint64 byBytes = (piece.SpanEnd - piece.Start + 1) / static_cast<qint64>(2 * width);
        piece.Room = static_cast<qsizetype>(std::min(piece.Lines, byBytes));
    }
    for (TPiece& piece : pieces) {
        piece.FirstRow = rows;
        rows += piece.Room;
    }
    ++rows;  // the slot of a stopping line's point
    // The columns take their final room at once: no column grows or moves while the rows come.
    // Short ones are taken on this thread alone: from many threads at once, each of thousands of
    // small allocations would grow an allocator arena of its thread by a page, and those calls
    // wait for each other on the process's memory map.
    const bool shortColumns = static_cast<std::size_t>(rows) * sizeof(double) < (std::size_t{1} << 20);
    if (shortColumns)
        ReserveShortColumns(fill.Columns, static_cast<std::size_t>(rows), threads);
    else
        ForEachPiece(threads, static_cast<int>(width), nullptr, [&](int c, bool, std::string&) {
            std::vector<double>& column = fill.Columns[static_cast<std::size_t>(c)];
            column.reserve(static_cast<std::size_t>(rows));
            AskHugePages(column);
        });
    // A few large columns would fault their pages in on a few cores: the pages are made
    // present in blocks on every core first, and the columns' own clearing then finds them.
    constexpr std::size_t kFaultBlock = std::size_t{2} << 20;
    std::vector<std::pair<std::size_t, std::size_t>> blocks;  // column, block
    for (std::size_t c = 0; c < width; ++c) {
        const std::size_t bytesHeld = fill.Columns[c].size() * sizeof(double);
        const std::size_t bytesWanted = static_cast<std::size_t>(rows) * sizeof(double);
        if (bytesWanted - bytesHeld >= 4 * kFaultBlock)
            for (std::size_t b = bytesHeld / kFaultBlock; b * kFaultBlock < bytesWanted; ++b)
                blocks.emplace_back(c, b);
    }
    if (blocks.size() > 1)
        ForEachPiece(threads, static_cast<int>(blocks.size()), nullptr, [&](int i, bool, std::string&) {
            const auto [c, b] = blocks[static_cast<std::size_t>(i)];
            char* const base = reinterpret_cast<char*>(fill.Columns[c].data());
            const std::size_t bytesWanted = static_cast<std::size_t>(rows) * sizeof(double);
            PopulatePages(base + b * kFaultBlock, base + std::min(bytesWanted, (b + 1) * kFaultBlock));
        });
    ForEachPiece(threads, static_cast<int>(width), nullptr, [&](int c, bool, std::string&) {
        fill.Columns[static_cast<std::size_t>(c)].resize(static_cast<std::size_t>(rows));
    });

    // Second pass: every piece's lines into its slots; pieces after a bad field are not wanted.
    // Pieces of a few long lines are parsed together, in runs of consecutive pieces, so that a
    // thread writes a run of rows of each column and not a few values whose cache lines it
    // shares with the threads beside it.
    qint64 totalLines = 0;
    for (const TPiece& piece : pieces)
        totalLines += piece.Lines;
    const qint64 runLines = std::clamp<qint64>(totalLines / (qint64{2} * threads), 1, 64);
    std::vector<int> runs;  // the first piece of each run, then count
    for (int k = 0, inRun = 0; k < count; ++k) {
        if (inRun == 0)
            runs.push_back(k);
        inRun += static_cast<int>(std::min<qint64>(pieces[static_cast<std::size_t>(k)].Lines, runLines));
        if (inRun >= runLines)
            inRun = 0;
    }
    runs.push_back(count);
    std::atomic<int> firstBad{count};
    std::atomic<qint64> parsedBytes{0};
    const auto parse = [&](int k, bool onCaller, std::string& buffer) {
        TPiece& piece = pieces[static_cast<std::size_t>(k)];
        if (piece.Lines > 0 && k < firstBad.load(std::memory_order_relaxed) && !shortRead.load(std::memory_order_relaxed)) {
            const char* text = options.ReadAt ? nullptr : bytes + piece.Start;
            if (options.ReadAt) {
                const qint64 span = piece.SpanEnd - piece.Start;
                buffer.resize(static_cast<std::size_t>(span));
                if (options.ReadAt(piece.Start, buffer.data(), span) != span) {
                    shortRead = true;
                    return;
                }
                text = buffer.data();
            }
            TScratch scratch;
            ParsePiece(text, delimiters, fill.Columns, piece, scratch);
            piece.Parsed = true;
            if (piece.Bad) {
                int seen = firstBad.load(std::memory_order_relaxed);
                while (k < seen && !firstBad.compare_exchange_weak(seen, k, std::memory_order_relaxed)) {
                }
            }
            if (options.Done && !options.ReadAt)
                options.Done(bytes + std::min(piece.Begin, piece.Start), bytes + std::max(piece.End, piece.SpanEnd));
        }
        const qint64 done = parsedBytes.fetch_add(piece.End - piece.Begin, std::memory_order_relaxed) + piece.End - piece.Begin;
        if (onCaller && options.Progress)
            options.Progress(std::min(from + done, dataEnd));
    };
    const bool all = ForEachPiece(threads, static_cast<int>(runs.size()) - 1, options.Cancel, [&](int r, bool onCaller, std::string& buffer) {
        for (int k = runs[static_cast<std::size_t>(r)]; k < runs[static_cast<std::size_t>(r) + 1]; ++k)
            parse(k, onCaller, buffer);
    });
    if (!all || cancelled()) {
        result.End = TRangeRowsResult::TEnd::Cancelled;
        return result;
    }
    if (shortRead) {
        result.End = TRangeRowsResult::TEnd::ShortRead;
        return result;
    }

    // The rows in file order up to the first bad field, each column on its own: rows after
    // skipped lines move down, the stopping line gives its point to the vectors before the bad
    // value, and the stats widen over what was added.
    const int last = std::min(firstBad.load(), count - 1);
    const TPiece* bad = firstBad.load() < count ? &pieces[static_cast<std::size_t>(last)] : nullptr;
    const int badField = bad ? bad->BadField : -1;
    const bool partial = badField > 0;
    qsizetype whole = held;
    for (int k = 0; k <= last; ++k)
        whole += pieces[static_cast<std::size_t>(k)].Rows;
    ForEachPiece(threads, static_cast<int>(width), nullptr, [&](int c, bool, std::string&) {
        std::vector<double>& column = fill.Columns[static_cast<std::size_t>(c)];
        double* const values = column.data();
        qsizetype at = held;
        for (int k = 0; k <= last; ++k) {
            const TPiece& piece = pieces[static_cast<std::size_t>(k)];
            if (piece.Rows > 0 && at != piece.FirstRow)
                std::memmove(values + at, values + piece.FirstRow, static_cast<std::size_t>(piece.Rows) * sizeof(double));
            at += piece.Rows;
        }
        TValueStats& stats = fill.Stats[static_cast<std::size_t>(c)];
        stats.Extend(values + held, static_cast<std::size_t>(whole - held), held > 0 ? values + held - 1 : nullptr);
        qsizetype size = whole;
        if (partial && c <= badField) {
            values[whole] = bad->Partial[static_cast<std::size_t>(c)];
            if (c == 0)
                fill.FirstColumnShortStats = stats;
            stats.Extend(values + whole, 1, whole > 0 ? values + whole - 1 : nullptr);
            ++size;
        }
        column.resize(static_cast<std::size_t>(size));
    });
    fill.Partial = partial;
    if (!partial)
        fill.FirstColumnShortStats = fill.Stats[0];
    for (std::size_t k = 0; k < fill.Counts.size(); ++k)
        fill.Counts[k] = whole + (static_cast<int>(k) < badField ? 1 : 0);

    for (int k = 0; k <= last; ++k)
        result.Lines += k == last && bad ? bad->LinesRead : pieces[static_cast<std::size_t>(k)].Lines;
    if (bad) {
        result.End = TRangeRowsResult::TEnd::BadValue;
        result.BadText = bad->BadText;
    } else if (options.Progress) {
        options.Progress(dataEnd);
        if (cancelled())
            result.End = TRangeRowsResult::TEnd::Cancelled;
    }
    return result;
}
