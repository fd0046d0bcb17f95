// Placeholder until the generator lands.
#include "printer/gpd_generator.h"

int32_t GenerateGpdFile(GeneratorRequest*) { return -1; }
