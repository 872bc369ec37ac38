// Building the schema of a version as an undisturbed run leaves it: the
// baseline script, then steps 1..N (the flow question answered "none"), on an
// empty database of the embedded engine, in a private folder that is removed
// whatever happens.
#pragma once

#include <map>
#include <vector>

#include "engine/conferencia/esquema.h"

namespace engine::conferencia {

// The schemas of the given versions (0..45), from one build that goes up to
// the highest of them. Needs the embedded engine; errors pass through.
std::map<int, Esquema> constroi(const std::vector<int>& versoes);

}  // namespace engine::conferencia
