// The window as PNG and PDF and a panel on the clipboard: sizes per scale, both schemes, drawn
// at the target's resolution, the PDF readable, Ctrl+C over a panel and over a text field.

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/textfile.h"
#include "export/outputcommands.h"
#include "export/windowpicture.h"
#include "modal.h"
#include "printers.h"
#include "settings_guard.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The AC example in a window of the default size, drawn once as the screen would.
std::unique_ptr<TForm1> LoadedWindow(bool black, QSize client = QSize(672, 512))
{
    // The order matters: the scheme is set after FormCreate and before the data is loaded, and
    // FormResize comes last, when the panels for that data exist.
    auto form = std::make_unique<TForm1>();
    form->FormCreate({});
    form->StartBlack = black;
    // The menu bar takes part of the window's height, so its size hint is added on top. That
    // leaves ClientArea the size asked for, which the tests compare against.
    form->resize(client.width(), client.height() + form->MainMenu1->sizeHint().height());
    // The window has not been shown, so its layout has not run by itself. Activating it gives the
    // children their real sizes before the load.
    form->layout()->activate();
    TTextFile file;
    file.Open(QStringLiteral(ZINTRA_SOURCE_DIR "/examples/opamp_ac.csv"));
    form->LoadCSVFile(file);
    file.Close();
    form->FormResize();
    return form;
}

// Counts exact matches of red, green and blue; the mask drops alpha, so a colour with or without
// its alpha byte gives the same count. The area must lie inside the image. QRect's bottom() and
// right() are the last row and column inside it, hence the <= in both loops; an empty area gives
// 0.
int CountColour(const QImage& image, QRgb colour, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// Of the 2 x 2 blocks that are not all one colour, the share is what tells a picture drawn at
// twice the size from a screen image scaled up (where every block is one colour).
double MixedBlockShare(const QImage& image)
{
    // Blocks start at even coordinates, as the blocks of a doubled image do, so such an image
    // gives exactly 0. A picture passed in must therefore be cut at an even offset. An odd last
    // row or column is left out.
    int mixed = 0;
    int blocks = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb a = image.pixel(x, y);
            ++blocks;
            // Comparing three pixels with the first is enough: if all equal it, the block has one
            // colour. The bool adds 0 or 1.
            mixed += a != image.pixel(x + 1, y) || a != image.pixel(x, y + 1) || a != image.pixel(x + 1, y + 1);
        }
    // An image narrower or lower than two pixels has no blocks and gives 0 instead of a division
    // by zero.
    return blocks ? double(mixed) / blocks : 0;
}

TEST(ExportPicture, PngAtEachScaleInBothSchemes)
{
    for (const bool black : {false, true}) {
        SCOPED_TRACE(black ? "black" : "white");
        const QSize client(420, 320);  // small enough to encode quickly at 4 x
        const auto form = LoadedWindow(black, client);
        ASSERT_EQ(form->ClientArea->size(), client);
        ASSERT_EQ(form->Charts.size(), 4);
        const TChart& panel = *form->Charts[0];
        const QRgb background = panel.Color().rgb();
        const QRgb line = form->VectorSeries[0]->SeriesColor().rgb();
        const QTemporaryDir dir;
        for (const int scale : {1, 2, 3, 4}) {
            SCOPED_TRACE(scale);
            const QString name = dir.filePath(QStringLiteral("w%1.png").arg(scale));
            // The writer returns an error text, so an empty string means the file was written.
            EXPECT_EQ(picture::WriteGridPng(form->PictureGrid(), name, scale), QString());
            const QImage image(name);
            ASSERT_EQ(image.size(), client * scale);
            // Panel geometry is in window pixels, so both corner and size are multiplied: a panel
            // at (0, 80) starts at (0, 240) in the 3 x picture.
            const QRect inPanel(panel.geometry().topLeft() * scale, panel.size() * scale);
            const int area = inPanel.width() * inPanel.height();
            EXPECT_GT(CountColour(image, background, inPanel), area / 2) << "the panel's background";
            // The bound grows linearly because a line gets longer with the scale, whatever its
            // width does. The bound for frame and text below grows with the area instead: 200
            // pixels at 1 x, 3200 at 4 x.
            EXPECT_GT(CountColour(image, line, inPanel), 100 * scale) << "its line in its colour";
            EXPECT_GT(CountColour(image, form->ForegroundColour & 0xFFFFFF, inPanel), 200 * scale * scale)
                << "frame and text in the foreground colour";
            if (scale == 2) {
                // At scale 2 the panel's corner falls on even coordinates, so the copy keeps the 2
                // x 2 blocks aligned with the doubled pixels.
                EXPECT_GT(MixedBlockShare(image.copy(inPanel)), 0.005) << "drawn at twice the size, not a screen image with its pixels doubled";
            }
        }
    }
}

// Outside the panels (the grid's seam at the left edge, the rest below the last row) the picture
// shows the panels' own face, never the window's gradient.
TEST(ExportPicture, OnlyThePanelsAreDrawn)
{
    for (const bool black : {false, true}) {
        SCOPED_TRACE(black ? "black" : "white");
        const auto form = LoadedWindow(black, QSize(420, 323));
        const QImage image = picture::GridImage(form->PictureGrid(), 1);
        ASSERT_EQ(image.size(), form->ClientArea->size());
        QRegion panels;
        for (const TChart* chart : std::as_const(form->Charts))
            panels += chart->geometry();
        const QRegion outside = QRegion(image.rect()) - panels;
        // With nothing outside the panels the loop below would count no pixels and the test would
        // pass without checking anything.
        ASSERT_FALSE(outside.isEmpty());
        const QRgb face = form->Charts[0]->Color().rgb();
        int other = 0;
        int all = 0;
        // A QRegion is made of rectangles that do not overlap, so no pixel is counted twice.
        for (const QRect& r : outside) {
            all += r.width() * r.height();
            other += r.width() * r.height() - CountColour(image, face, r);
        }
        EXPECT_GT(all, 400);  // the left seam and the strip below the panels
        EXPECT_EQ(other, 0) << "of " << all << " pixels outside the panels";
    }
}

// The scales read in order with the default chosen; the dialogs open in the folder written to
// last, in a later session too.
TEST(ExportPicture, DialogsListScalesInOrderAndOpenInTheLastFolder)
{
    // Declared first and so destroyed last, after the windows and folders below; the test writes
    // the remembered folder into the settings.
    const TSettingsGuard guard;
    QTemporaryDir dir;
    // Taken as an absolute path because it is compared as text with the absolutePath() of the
    // dialog's directory.
    const QString folder = QDir(dir.path()).absolutePath();
    {
        auto form = LoadedWindow(false);
        auto* commands = form->findChild<TOutputCommands*>();
        ASSERT_TRUE(commands && commands->PngDialog());
        QStringList scales;
        for (int s = 1; s <= 4; ++s)
            scales << QStringLiteral("PNG, %1 x the window's size (*.png)").arg(s);
        EXPECT_EQ(commands->PngDialog()->nameFilters(), scales);
        // Index 1 is the filter for 2 x, the scale preselected.
        EXPECT_EQ(commands->PngDialog()->selectedNameFilter(), scales[1]);
        // The handler has to be in place before the action is triggered, since trigger() returns
        // only when the modal dialog has closed.
        OnModal<QFileDialog>([&](QFileDialog* d) {
            d->setDirectory(folder);
            // This is the object name of the name field in Qt's own file dialog. If it is not
            // found, the dialog is rejected so that the test fails instead of waiting on an open
            // dialog.
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!edit) {
                ADD_FAILURE() << "no name field";
                d->reject();
                return;
            }
            edit->setText(QStringLiteral("w.png"));
            // Return in the name field accepts the dialog, as a user would, so the file is written
            // through the whole path of the menu command.
            QTest::keyClick(edit, Qt::Key_Return);
        });
        form->findChild<QAction*>(QStringLiteral("MenuItemOutputPNG"))->trigger();
        ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("w.png"))));
        // The PDF's dialog follows to that folder.
        QString opened;
        OnModal<QFileDialog>([&](QFileDialog* d) {
            opened = d->directory().absolutePath();
            // Rejecting is enough here: only the folder the dialog opened in matters, and no PDF
            // is written.
            d->reject();
        });
        form->findChild<QAction*>(QStringLiteral("MenuItemOutputPDF"))->trigger();
        EXPECT_EQ(opened, folder);
    }
    // It is remembered; a new window opens both dialogs in the folder remembered, here one that
    // another session left.
    EXPECT_EQ(OpenZintraSettings()->value(TOutputCommands::kFolderKey).toString(), folder);
    QTemporaryDir other;
    const QString earlier = QDir(other.path()).absolutePath();
    // Written before the new window is made, and different from the folder used above, so a dialog
    // that kept the first folder would be noticed.
    OpenZintraSettings()->setValue(TOutputCommands::kFolderKey, earlier);
    auto form = LoadedWindow(false);
    // The PNG dialog is cancelled first, so the second round also shows that cancelling does not
    // change the remembered folder.
    for (const char* item : {"MenuItemOutputPNG", "MenuItemOutputPDF"}) {
        SCOPED_TRACE(item);
        QString opened;
        OnModal<QFileDialog>([&](QFileDialog* d) {
            opened = d->directory().absolutePath();
            d->reject();
        });
        form->findChild<QAction*>(QString::fromLatin1(item))->trigger();
        EXPECT_EQ(opened, earlier);
    }
}

TEST(ExportPicture, PngRefusesWrongScalesAndUnwritablePaths)
{
    const auto form = LoadedWindow(false);
    const QTemporaryDir dir;
    // 0 and 5 are the values just outside the accepted scales 1 to 4. Both calls name the same
    // file, so one check afterwards shows that neither left anything behind.
    EXPECT_NE(picture::WriteGridPng(form->PictureGrid(), dir.filePath(QStringLiteral("a.png")), 0), QString());
    EXPECT_NE(picture::WriteGridPng(form->PictureGrid(), dir.filePath(QStringLiteral("a.png")), 5), QString());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a.png"))));
    // The scale is valid this time, so the error can only come from the missing folder; its text
    // has to name the file.
    const QString error = picture::WriteGridPng(form->PictureGrid(), dir.filePath(QStringLiteral("no folder/a.png")), 2);
    EXPECT_TRUE(error.contains(QStringLiteral("a.png"))) << error.toStdString();
}

TEST(ExportPicture, PdfIsOnePageFittedToTheGrid)
{
    const auto form = LoadedWindow(false);
    const QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("w.pdf"));
    ASSERT_EQ(picture::WriteGridPdf(form->PictureGrid(), name), QString());
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    // The character after "Page" is part of each pattern so that the page tree's "/Type /Pages" is
    // not counted as a page.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
    // 672 x 512 screen pixels at the screen's resolution, in points.
    const double dpi = form->ClientArea->logicalDpiY();
    const qsizetype at = bytes.indexOf("/MediaBox [");
    ASSERT_GE(at, 0);
    // 11 is the length of "/MediaBox [", so this cuts out the text between the brackets and splits
    // it into left, bottom, right and top.
    const QList<QByteArray> box = bytes.mid(at + 11, bytes.indexOf(']', at) - at - 11).simplified().split(' ');
    ASSERT_EQ(box.size(), 4);
    EXPECT_DOUBLE_EQ(box[0].toDouble(), 0);
    EXPECT_DOUBLE_EQ(box[1].toDouble(), 0);
    // A point is 1/72 inch: at 96 dpi the page is 672 * 72 / 96 = 504 points wide and 384 high.
    EXPECT_NEAR(box[2].toDouble(), 672 * 72 / dpi, 0.01);
    EXPECT_NEAR(box[3].toDouble(), 512 * 72 / dpi, 0.01);

    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // The checks on the file itself have already run by now; only the rendered page goes untested
    // without the tool.
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed: the page was not rendered";
    QProcess render;
    // Rendering at the screen's resolution turns the page back into one pixel per window pixel, so
    // the panel's geometry can be used below without scaling. With -singlefile no page number is
    // added, and the output is page.png.
    render.start(pdftoppm, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                            QStringLiteral("-singlefile"), name, dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(render.waitForFinished(20000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    // One pixel of tolerance covers the rounding of the page size to whole pixels.
    EXPECT_NEAR(page.width(), 672, 1);
    EXPECT_NEAR(page.height(), 512, 1);
    const QRect panel = form->Charts[0]->geometry();
    EXPECT_GT(CountColour(page, form->VectorSeries[0]->SeriesColor().rgb(), panel), 50) << "the line, in its colour";
    EXPECT_GT(CountColour(page, 0x000000, panel), 300) << "frame and text";
}

TEST(ExportPicture, PanelImageAndSvgForTheClipboard)
{
    const auto form = LoadedWindow(true);
    TChart& chart = *form->Charts[2];
    const std::unique_ptr<QMimeData> data = picture::PanelMimeData(chart);
    // If the data held no image, the cast would give a null image of size 0 x 0 and the size check
    // would fail.
    const QImage image = qvariant_cast<QImage>(data->imageData());
    EXPECT_EQ(image.size(), chart.size() * 2);
    EXPECT_GT(CountColour(image, form->VectorSeries[2]->SeriesColor().rgb(), image.rect()), 100);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("image/svg+xml")));
    QSvgRenderer svg(data->data(QStringLiteral("image/svg+xml")));
    ASSERT_TRUE(svg.isValid());
    // The SVG keeps the panel's own pixel units, although the bitmap beside it has twice the size.
    EXPECT_EQ(svg.viewBox(), chart.rect());
    QImage drawn(chart.size(), QImage::Format_ARGB32);
    // Starting from white makes the SVG paint its own dark background: whatever it leaves
    // untouched stays white and is not counted.
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    svg.render(&painter);
    // Painting has to end before the pixels are read.
    painter.end();
    EXPECT_GT(CountColour(drawn, 0x000000, drawn.rect()), drawn.width() * drawn.height() / 2) << "black scheme";
}

// Keys reach only the active window; the pointer is put where the case needs it.
class ExportCopyKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before anything can fail: TearDown also runs after a failed assertion in SetUp,
        // and it needs this position.
        m_pointer = QCursor::pos();
        form = LoadedWindow(false);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Emptied so that content left by an earlier test cannot satisfy the checks.
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        form.reset();
        QCursor::setPos(m_pointer);  // the pointer back where the test found it
    }
    std::unique_ptr<TForm1> form;

private:
    QPoint m_pointer;
};

TEST_F(ExportCopyKey, CtrlCCopiesThePanelUnderThePointer)
{
    TChart* chart = form->Charts[1];
    QCursor::setPos(chart->mapToGlobal(chart->rect().center()));
    auto* commands = form->findChild<TOutputCommands*>();
    ASSERT_TRUE(commands);
    // Asked directly before the key is sent, so a failure shows whether the choice of panel or the
    // shortcut is at fault.
    EXPECT_EQ(commands->PanelForCopy(), chart);
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), chart->size() * 2);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/svg+xml")));
}

TEST_F(ExportCopyKey, AFocusedTextFieldKeepsItsOwnCopy)
{
    // ClientArea is the parent and owns the field, which is deleted together with the window.
    auto* edit = new QLineEdit(QStringLiteral("typed text"), form->ClientArea);
    edit->setGeometry(10, 10, 120, 22);
    edit->show();
    edit->setFocus();
    // Focus may arrive only once events are processed, so the test waits for it; the case depends
    // on the field having it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    // A QLineEdit copies only its selection; without one the clipboard would stay empty.
    edit->selectAll();
    // The pointer is over a panel on purpose: a panel could be copied, and only the field's focus
    // decides against it.
    QCursor::setPos(form->Charts[0]->mapToGlobal(form->Charts[0]->rect().center()));
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), QStringLiteral("typed text"));
    // A panel copy would have put an image on the clipboard.
    EXPECT_FALSE(data->hasImage());
}

TEST_F(ExportCopyKey, MenuItemTakesThePanelThePointerWasOverLast)
{
    TChart* chart = form->Charts[3];
    // The move over the panel has to come before the pointer goes to the menu bar, where no panel
    // lies under it and the command has to fall back on the last one.
    QTest::mouseMove(chart, chart->rect().center());
    QCursor::setPos(form->MainMenu1->mapToGlobal(QPoint(5, 5)));  // on the menu bar, as after a click there
    form->findChild<QAction*>(QStringLiteral("MenuItemOutputCopy"))->trigger();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), chart->size() * 2);
}

}  // namespace
