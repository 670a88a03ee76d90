// The audio library's handles, codes and callback types: what its parts and its callers share.
// The facade (AudioLibrary.h) includes this header; the parts include this one alone.
#pragma once

#include <cstdint>

using DWORD = std::uint32_t;
using QWORD = std::uint64_t;
using BOOL = int;
using HSTREAM = DWORD;
using HSYNC = DWORD;

// The 32-bit byte position of no stream: what BASS_StreamGetFilePosition answers for a handle
// that is not live or a mode it does not know.
inline constexpr DWORD kNoPosition = 0xFFFFFFFF;

// BASS_StreamGetFilePosition modes.
inline constexpr DWORD BASS_FILEPOS_CURRENT = 0;   // bytes the decoder has taken from the buffer
inline constexpr DWORD BASS_FILEPOS_DOWNLOAD = 1;  // bytes that have entered the buffer
inline constexpr DWORD BASS_FILEPOS_END = 2;       // the buffer's capacity; what is left once downloaded

// BASS_ChannelSetSync types.
inline constexpr DWORD BASS_SYNC_END = 2;    // the stream ended: its last sound has played
inline constexpr DWORD BASS_SYNC_META = 4;   // the metadata text changed
inline constexpr DWORD BASS_SYNC_STALL = 6;  // data 0: the buffer ran dry; 1: it refilled, playing again

// BASS_ErrorGetCode results.
inline constexpr int BASS_OK = 0;
inline constexpr int BASS_ERROR_FILEOPEN = 2;  // the server could not be reached or refused the stream
inline constexpr int BASS_ERROR_DRIVER = 3;    // no output device could be opened
inline constexpr int BASS_ERROR_HANDLE = 5;    // not a live stream handle
inline constexpr int BASS_ERROR_FORMAT = 6;    // the output format is not supported
inline constexpr int BASS_ERROR_INIT = 8;      // BASS_Init has not succeeded
inline constexpr int BASS_ERROR_ALREADY = 14;  // already initialized
inline constexpr int BASS_ERROR_ILLTYPE = 19;  // an unknown option, tag, mode or sync type
inline constexpr int BASS_ERROR_ILLPARAM = 20;
inline constexpr int BASS_ERROR_TIMEOUT = 40;   // the server did not answer in time
inline constexpr int BASS_ERROR_FILEFORM = 41;  // the stream holds no audio that can be decoded
inline constexpr int BASS_ERROR_CODEC = 44;     // the decoder module could not be loaded

// Both kinds of callback run on the library's callback thread, one at a time in the order of
// their events, so that a callback may wait (for a window, say) without holding up the download
// or the sound. They must not call BASS_StreamCreateURL.
//
// Called with each header line of the server's first answer as a status text (buffer non-null,
// length 0), before BASS_StreamCreateURL returns. Stream data and the end of the download are not
// handed over.
//
// user is the value given with the callback, handed back unchanged; it is pointer-sized (as sync
// data is), so that it can hold the address of the caller's own state on any platform.
using DOWNLOADPROC = void(const void* buffer, DWORD length, void* user);
// What a tap is handed (see BASS_ChannelSetTap).
inline constexpr DWORD BASS_TAP_RESPONSE = 1;  // buffer: the Content-Type of what follows, zero-terminated
inline constexpr DWORD BASS_TAP_DATA = 2;      // buffer, length: audio bytes, ICY metadata removed
inline constexpr DWORD BASS_TAP_META = 3;      // buffer: a metadata text, zero-terminated

// what: BASS_TAP_RESPONSE, BASS_TAP_DATA or BASS_TAP_META (see BASS_ChannelSetTap).
using TAPPROC = void(DWORD what, const void* buffer, DWORD length, void* user);
// For BASS_SYNC_META, data points to the new text, valid while the callback runs (pointer-sized,
// so that it can hold an address on any platform). Callbacks of a freed stream are dropped, but
// one that has already started may still be running when BASS_StreamFree returns.
using SYNCPROC = void(HSYNC handle, DWORD channel, std::uintptr_t data, void* user);
