// The window's loads off its thread: what the load's thread reads (as LoadCSVFile reads it) and
// how the read comes back to the window's thread.
#include "app/plot.h"
#include "data/readtable.h"
#include "data/spiceraw.h"
#include "data/textfile.h"
#include "formats/formatsfeature.h"
#include "loading/loader.h"
#include "runs/rawruns.h"

#include <exception>
#include <memory>
#include <utility>

bool TForm1::LoadRunning() const
{
    return m_loader && m_loader->Busy();
}

void TForm1::StartTableRead(std::shared_ptr<TTextFile> file, std::function<void(TTableRead)> show,
                            std::function<void()> onCancel)
{
    // Everything the read needs is taken here, on the window's thread: the load's thread
    // touches nothing of the window.
    const QString fileName = file->FileName();
    TReadOptions options = ReadOptions;
    options.SplitHeaderNames = SplitHeaderNames;
    const int plot = m_formats ? m_formats->PlotFor(fileName) : -1;
    auto read = std::make_shared<TTableRead>();
    auto runs = std::make_shared<std::shared_ptr<const TRunSet>>();
    m_loader->Start(fileName, [file, options, plot, read, runs](TLoadControl& control) {
        // Raw files of other simulators are known by their content, whatever their name.
        if (IsSpiceRawFile(file->FileName())) {
            TRawRunsRead raw = ReadSpiceRawWithRuns(file->FileName(), plot, control.Options(options));
            *read = std::move(raw.Read);
            *runs = std::move(raw.Runs);
        } else
            *read = ReadDataTable(*file, {}, control.Options(options));
        file->Close();
    }, [this, read, runs, show = std::move(show)](std::exception_ptr failure) {
        m_fileRuns = failure ? nullptr : *runs;
        if (failure) {
            // Nothing was read (no memory for it, say): shown as a read that could not begin.
            *read = TTableRead{};
            read->Error = failure;
        }
        show(std::move(*read));
    }, std::move(onCancel));
}
