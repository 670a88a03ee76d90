// The field names of the catalog records: the catalog tool writes them into the resources and the
// windows read them back, so each is spelled here once.
#pragma once

namespace catalog_field {

// RADIO_GETALLSTATIONS: one record per station, named kStationIdPrefix followed by its decimal id.
inline constexpr char kStationIdPrefix[] = "id_";
inline constexpr char kGenres[] = "genres";
inline constexpr char kBitrate[] = "bitrate";

// Radio stations and TV channels: the name shown in the list.
inline constexpr char kStation[] = "station";
// Radio stations, TV channels and trailer files: the address that Play hands to the engine.
inline constexpr char kUrl[] = "url";

// TV_GETALLSTATIONS: the channel's description and the TV genre it is listed under.
inline constexpr char kDescription[] = "descr";
inline constexpr char kGenre[] = "genre";

// MOVIETRAILERS_GETALL: the trailer's genre in the menu, its title, release date (YYYY-MM-DD) and
// licence credit, and the group of its files, each with a resolution label and an address.
inline constexpr char kTrailerGenre[] = "a";
inline constexpr char kTitle[] = "title";
inline constexpr char kReleaseDate[] = "rdate";
inline constexpr char kCredit[] = "credit";
inline constexpr char kFiles[] = "urls";
inline constexpr char kResolution[] = "res";

}  // namespace catalog_field
