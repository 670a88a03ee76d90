// The content checks of a catalog, for the sources and the built resources alike.
#pragma once

#include "catalog/CatalogModel.h"

namespace awc::catalog {

// Every fault of the catalog, each at the line of the datum at fault: empty required fields,
// malformed ids, bit rates and dates, addresses that are no well-formed http or https URL,
// trailer files the trailer player cannot play, duplicate names, ids or addresses, records
// filed under a genre that does not exist, ids that name no record.
Faults CheckCatalog(const Catalog& catalog);

// Whether the trailer player plays the file at this address (MP4, MOV/M4V or WebM), judged by
// the extension of the address's path.
bool IsPlayableTrailerUrl(const std::string& url);

}  // namespace awc::catalog
