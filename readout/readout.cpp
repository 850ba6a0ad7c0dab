// Placeholder until the pointer read-out is built.
#include "app/plot.h"

void TForm1::SeriesMouseEnter(TFastLineSeries*) {}
void TForm1::SeriesMouseExit(TFastLineSeries*) {}
void TForm1::ChartMouseMove(TChart*, Qt::KeyboardModifiers, double, double) {}
void TForm1::ChartMouseExit(TChart*) {}
void TForm1::ChartGetAxisLabel(TChartAxis*, TFastLineSeries*, int, QString&) {}
