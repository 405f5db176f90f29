#include "domain/KelboDB.h"

namespace kelbo {

void TKelboDB::RebuildExRateCache() {}

} // namespace kelbo
