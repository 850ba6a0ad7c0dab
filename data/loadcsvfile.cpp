// Placeholder until the loader is built.
#include "app/plot.h"
#include "data/textfile.h"

void TForm1::LoadCSVFile(TTextFile&) {}
