// Reading a packed catalog resource: the zlib stream of the scrambled block text.
#pragma once

#include <string>

#include "core/TVArrUnit3.h"

class TVTransfer;

// Loads the resource into transfer, inflates it, undoes the scrambling with the payload key and
// reads the block text. Errors of each stage propagate to the caller.
TVArr3Ptr ReadPackedCatalog(TVTransfer& transfer, const std::string& name);
