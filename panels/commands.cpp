// Placeholder until the panel commands are built.
#include "app/plot.h"

void TForm1::ChartMouseUp(TSpeedButton*, Qt::MouseButton, Qt::KeyboardModifiers, double, double) {}
void TForm1::ChartReverseMouseUp(TSpeedButton*, Qt::MouseButton, Qt::KeyboardModifiers, double, double) {}
void TForm1::ChartCloseClick(int) {}
void TForm1::ReverseChart(int) {}
void TForm1::MenuItemGraphCombineClick() {}
void TForm1::MenuItemGraphSeparateClick() {}
