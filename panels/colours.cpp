// Placeholder until the colour schemes are built.
#include "app/plot.h"

void TForm1::MenuItemGraphBlackClick() {}
void TForm1::MenuItemGraphWhiteClick() {}
void TForm1::ApplyColourScheme() {}
void TForm1::AssignSeries0Colours() {}
