// Placeholder until the paper catalogue lands: the PaperSize feature is
// written empty and nothing is read back.
#include "printer/paper_sizes.h"

void WritePaperSizeFeature(GeneratorRequest*, MasterUnits, GpdOutput*) {}

size_t PaperIncludeCapacity() { return 260; }

void ReadBackPaperSelection(const char*, size_t, GeneratorRequest*, size_t) {}
