// Placeholder until the panel grid is built.
#include "app/plot.h"

void TForm1::ArrangeCharts() {}

void TForm1::FormResize()
{
    ArrangeCharts();
}
