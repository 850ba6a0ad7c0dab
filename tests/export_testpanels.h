#pragma once
// Panels for the export tests, built directly from the chart layer and attached to a window's
// Charts, and readers for what the export wrote.

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

using TPoints = std::vector<std::pair<double, double>>;

inline TChart* AddTestPanel(TForm1& form, const QString& title, const std::vector<TPoints>& series = {{{0, 0}, {1, 1}}})
{
    auto* chart = new TChart(form.ClientArea);
    chart->Title().Text = QStringList{title};
    for (const TPoints& points : series) {
        auto* line = new TFastLineSeries(&form);
        line->SetParentChart(chart);
        for (const auto& [x, y] : points)
            line->AddXY(x, y);
    }
    form.Panels().Add(chart, nullptr, nullptr);  // a bare chart: no buttons
    return chart;
}

// Paints the chart as its paint event does, into an image of the given size.
inline void PaintOnce(TChart& chart, QSize size)
{
    chart.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    chart.Draw(painter, QRect(QPoint(0, 0), size));
}

inline QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The lines of a file that ends every line with CR LF; a line that does not gets "<no CR LF>"
// appended, so a wrong line ending shows up as a wrong line.
inline QStringList CrLfLines(const QByteArray& bytes)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf("\r\n", start);
        if (end < 0) {
            lines << QString::fromUtf8(bytes.mid(start)) + QStringLiteral("<no CR LF>");
            break;
        }
        const QByteArray line = bytes.mid(start, end - start);
        lines << QString::fromUtf8(line) + (line.contains('\n') ? QStringLiteral("<bare LF>") : QString());
        start = end + 2;
    }
    return lines;
}

struct TSvgElement {
    QString name;
    QXmlStreamAttributes attributes;
    QString text;  // character data directly inside it
};

// Parses a document with an XML reader; error is empty when it is well-formed.
inline QList<TSvgElement> ParseSvg(const QByteArray& bytes, QString* error)
{
    QList<TSvgElement> elements;
    QList<qsizetype> open;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            open.append(elements.size());
            elements.append({reader.name().toString(), reader.attributes(), QString()});
        } else if (reader.isEndElement()) {
            open.removeLast();
        } else if (reader.isCharacters() && !open.isEmpty()) {
            elements[open.constLast()].text += reader.text();
        }
    }
    *error = reader.hasError() ? reader.errorString() : QString();
    return elements;
}

// The elements of a document that must be well-formed: a test failure, with the document, when
// it is not.
inline QList<TSvgElement> ParseWellFormed(const QByteArray& bytes)
{
    QString error;
    QList<TSvgElement> elements = ParseSvg(bytes, &error);
    EXPECT_EQ(error, QString()) << bytes.toStdString();
    return elements;
}

inline QList<TSvgElement> ElementsNamed(const QList<TSvgElement>& all, const QString& name)
{
    QList<TSvgElement> result;
    for (const TSvgElement& e : all)
        if (e.name == name)
            result.append(e);
    return result;
}
