// Placeholder until the SVG export is built.
#include "app/plot.h"

void TForm1::MenuItemOutputSVGClick() {}
void TForm1::WriteChartSVG(int, const QString&, const QString&) {}
