// Placeholder until chart panels are built.
#include "app/plot.h"

void TForm1::AddChart() {}
