// The streaming audio library: internet radio streams over HTTP with ICY metadata, decoded and
// played on the default output device. A C-style interface of handles, constants and callbacks;
// no Qt and no library types leak out of it.
#pragma once

#include "platform/audio/AudioTypes.h"

inline constexpr DWORD BASSVERSION = 0x0203;  // the API version, high word of BASS_GetVersion

// BASS_SetConfig options.
inline constexpr DWORD BASS_CONFIG_NET_TIMEOUT = 11;  // connection and stall time-out, ms
inline constexpr DWORD BASS_CONFIG_NET_PREBUF = 15;   // pre-buffering before play, % of the buffer
// This library's own option: how long a stream whose connection ended or stalled keeps trying to
// reconnect, in ms (default 30000); 0 never reconnects.
inline constexpr DWORD BASS_CONFIG_NET_RECONNECT = 0x10001;

// BASS_StreamCreateURL flags.
inline constexpr DWORD BASS_STREAM_STATUS = 0x800000;  // hand the server's header lines to the DOWNLOADPROC

// BASS_ChannelGetTags types.
inline constexpr DWORD BASS_TAG_ICY = 4;   // header lines, each zero-terminated, then an empty one
inline constexpr DWORD BASS_TAG_META = 5;  // the latest metadata text, e.g. "StreamTitle='...';"

// Every call may be made from any thread. Errors are kept per thread for BASS_ErrorGetCode.
DWORD BASS_GetVersion();
// Opens the default output device (device -1) at freq, stereo; succeeds on a machine without
// sound too, where BASS_ChannelPlay then fails. win and clsid are accepted and not used.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid);
BOOL BASS_SetConfig(DWORD option, DWORD value);
// The option's value; -1 (all bits set) for an option that does not exist.
DWORD BASS_GetConfig(DWORD option);
// Connects to url (http, following redirects), blocks until audio has arrived and has been
// recognized (HLS: until its media playlist lists segments, which then fill the buffer as they
// arrive), or the connection failed. Returns 0 on failure. Once created, a stream whose
// connection ends or stalls reconnects by itself (see BASS_CONFIG_NET_RECONNECT); when it gives
// up, it plays out its buffer and ends.
HSTREAM BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user);
// A 32-bit byte position, or kNoPosition for a handle that is not live.
DWORD BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode);
const char* BASS_ChannelGetTags(DWORD handle, DWORD tags);
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user);
// Fails with BASS_ERROR_DRIVER when no output device can be opened (no sound server, no card); each
// call looks for one afresh until one opens.
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
// This library's own: a tap on what the stream receives, to record it as it arrives. proc is
// handed, in the stream's order, BASS_TAP_RESPONSE at each response (the first, every reconnect and
// every HLS seam, after which the audio may start mid-frame), BASS_TAP_DATA with the audio bytes
// (HLS: its segments, whole) and BASS_TAP_META with each ICY metadata text at its place between
// them. A tap set after the current response began gets that response's BASS_TAP_RESPONSE first,
// within this call; the others come on the stream's network thread and must return soon. proc null
// removes the tap. Once this returns (and once the stream is freed), the tap it replaced is called
// no more.
BOOL BASS_ChannelSetTap(DWORD handle, TAPPROC* proc, void* user);
// Silences the stream at once and frees it; never waits for the network.
BOOL BASS_StreamFree(HSTREAM handle);
// Output volume 0 (silent) .. 100 (full), a linear gain.
BOOL BASS_SetVolume(DWORD volume);
int BASS_ErrorGetCode();
// This library's own: in words, what made the calling thread's last BASS_StreamCreateURL fail
// ("HTTP status 404", "no answer", "too many redirects", "not an audio stream", "playlist without
// a playable entry", "no connection"); empty after one that succeeded. Valid until that thread's
// next BASS_StreamCreateURL.
const char* BASS_ErrorGetCause();
