-- Prints when mpv starts opening the address and when it starts showing the video, as wall-clock
-- nanoseconds, the video output it chose, and then every second "frames <monotonic s> <frames
-- shown>": frames played less those the decoder or the output dropped (for tv_playback_bench.sh).
local function print_time(label)
  local clock = io.popen("date +%s%N")
  print(label .. " " .. clock:read("*l"))
  clock:close()
end

local function frames_shown()
  local played = mp.get_property_number("estimated-frame-number", 0)
  local dropped = mp.get_property_number("frame-drop-count", 0) + mp.get_property_number("decoder-frame-drop-count", 0)
  return played - dropped
end

local counting = false
mp.register_event("start-file", function() print_time("play_ns") end)
mp.register_event("playback-restart", function()
  if counting then return end
  counting = true
  print_time("first_frame_ns")
  print("video_output " .. mp.get_property("current-vo", "none"))
  mp.add_periodic_timer(1, function() print(string.format("frames %.3f %d", mp.get_time(), frames_shown())) end)
end)
