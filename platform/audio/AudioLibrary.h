// The streaming audio library: internet radio streams over HTTP with ICY metadata, decoded and
// played on the default output device. A C-style interface of handles, constants and callbacks;
// no Qt and no library types leak out of it.
#pragma once

#include <cstdint>

using DWORD = std::uint32_t;
using QWORD = std::uint64_t;
using BOOL = int;
using HSTREAM = DWORD;
using HSYNC = DWORD;

inline constexpr DWORD BASSVERSION = 0x0203;  // the API version, high word of BASS_GetVersion

// BASS_SetConfig options.
inline constexpr DWORD BASS_CONFIG_NET_TIMEOUT = 11;  // connection and stall time-out, ms
inline constexpr DWORD BASS_CONFIG_NET_PREBUF = 15;   // pre-buffering before play, % of the buffer
// This library's own option: how long a stream whose connection ended or stalled keeps trying to
// reconnect, in ms (default 30000); 0 never reconnects.
inline constexpr DWORD BASS_CONFIG_NET_RECONNECT = 0x10001;

// BASS_StreamCreateURL flags.
inline constexpr DWORD BASS_STREAM_STATUS = 0x800000;  // hand the server's header lines to the DOWNLOADPROC

// BASS_StreamGetFilePosition modes.
inline constexpr DWORD BASS_FILEPOS_CURRENT = 0;   // bytes the decoder has taken from the buffer
inline constexpr DWORD BASS_FILEPOS_DOWNLOAD = 1;  // bytes that have entered the buffer
inline constexpr DWORD BASS_FILEPOS_END = 2;       // the buffer's capacity; what is left once downloaded

// BASS_ChannelGetTags types.
inline constexpr DWORD BASS_TAG_ICY = 4;   // header lines, each zero-terminated, then an empty one
inline constexpr DWORD BASS_TAG_META = 5;  // the latest metadata text, e.g. "StreamTitle='...';"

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
// For BASS_SYNC_META, data points to the new text, valid while the callback runs (pointer-sized,
// so that it can hold an address on any platform). Callbacks of a freed stream are dropped, but
// one that has already started may still be running when BASS_StreamFree returns.
using SYNCPROC = void(HSYNC handle, DWORD channel, std::uintptr_t data, void* user);

// Every call may be made from any thread. Errors are kept per thread for BASS_ErrorGetCode.
DWORD BASS_GetVersion();
// Opens the default output device (device -1) at freq, stereo; falls back to a silent device on
// a machine without sound. win and clsid are accepted and not used.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid);
BOOL BASS_SetConfig(DWORD option, DWORD value);
// Connects to url (http, following redirects), blocks until audio has arrived and has been
// recognized, or the connection failed. Returns 0 on failure. Once created, a stream whose
// connection ends or stalls reconnects by itself (see BASS_CONFIG_NET_RECONNECT); when it gives
// up, it plays out its buffer and ends.
HSTREAM BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user);
// A 32-bit byte position, or 0xFFFFFFFF for a handle that is not live.
DWORD BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode);
const char* BASS_ChannelGetTags(DWORD handle, DWORD tags);
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user);
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
// Silences the stream at once and frees it; never waits for the network.
BOOL BASS_StreamFree(HSTREAM handle);
// Output volume 0 (silent) .. 100 (full), a linear gain.
BOOL BASS_SetVolume(DWORD volume);
int BASS_ErrorGetCode();
