// Placeholder until the SVG export is built.
#include "app/plot.h"

// Gives TForm1's SVG menu handler and export methods empty bodies: no file is written, and callers
// get an empty name, false or an empty list.
void TForm1::MenuItemOutputSVGClick() {}
void TForm1::WriteChartSVG(int, const QString&, const QString&) {}
QString TForm1::ChartSVGFileName(int, const QString&, const QString&) const { return {}; }
bool TForm1::WriteChartSVGFile(int, const QString&) { return false; }
QStringList TForm1::WriteAllChartsSVG(const QString&, QStringList*) { return {}; }
